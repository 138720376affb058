#pragma once

#include <QByteArray>
#include <QVariant>

// Values kept in the SQLite stores: QDataStream bytes of the variant, XORed with
// a key stream seeded per store. Thread-safe; no shared state.

// XOR with the key stream of `seed`; applying it twice gives the input back.
QByteArray xorScramble(const QByteArray &data, int seed);

// A variant holding the scrambled stream bytes of `value`.
QVariant packVariant(const QVariant &value, int seed);

// The variant read back from packed bytes. Damaged or foreign bytes give an
// invalid (or partly read) variant, never a crash.
QVariant unpackVariant(const QVariant &packed, int seed);
