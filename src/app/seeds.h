#pragma once

// Seeds of the scrambled stores. Built-in values, each replaceable by a key of
// "config.ini" ("runtime_seed", "cache_seed", "outbox_seed", "token_seed"),
// written in decimal (optionally signed) or as 0x hex. The file is read once per
// process, on first use.
namespace Seeds {

int runtimeDb();
int cache();
int outbox();
int accessToken();

// Reads "config.ini" again on next use (tests that change it).
void reload();

} // namespace Seeds
