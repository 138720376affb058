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
// invalid variant, never a crash, and no allocation beyond what the bytes can
// justify. Values nest up to 64 levels of variants deep in lists and maps; far deeper
// ones read as invalid. Every type with data-stream operators reads back; the exceptions
// are those whose readers cannot be bounded: user types whose reader reads a variant, pictures nested
// in QPen, QBrush, QPalette, QIcon and QCursor; the nested data of QRegion, QTextFormat and the
// CBOR types; and QEasingCurve, which takes a code address from the bytes. A registered type's
// reader must check the stream status in its loops and set ReadCorruptData for a value it could not
// write again (a date-time in a zone this system does not know).
//
// Keep in mind: the reader of a registered type runs on the stored bytes; counts it
// reads with Qt's container operators are bounded here, sizes it trusts by hand
// are not.
QVariant unpackVariant(const QVariant &packed, int seed);
