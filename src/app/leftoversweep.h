#pragma once

class SingleApplication;

// Lists the unfinished recordings and trims in the recordings folder now, before this run
// can write any, and removes them once this process is the only instance: at once for
// the first instance, after the previous run has ended for a restart.
void removeLeftoverPartsWhenSole(SingleApplication &app);
