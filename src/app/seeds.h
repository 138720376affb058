#pragma once

// Seeds of the scrambled stores. Built-in values, each replaceable by a key of
// "config.ini" ("runtime_seed", "cache_seed", "outbox_seed", "token_seed").
namespace Seeds {

int runtimeDb();
int cache();
int outbox();
int accessToken();

} // namespace Seeds
