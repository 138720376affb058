#pragma once

// Bounds on comment HTML that comes from other users.
namespace CommentLimits {
// A body larger than this (UTF-8 bytes) is shown as escaped text, cut to plainCutBytes.
constexpr int maxBodyBytes = 1024 * 1024;
constexpr int plainCutBytes = 64 * 1024;
// The parser's work grows with the square of the open elements: more tags than this
// are shown as escaped text as well.
constexpr int maxTags = 8192;
// Elements nested deeper than this are unwrapped by the sanitiser.
constexpr int maxDepth = 64;
// Longer texts are not searched for addresses.
constexpr int maxLinkifyBytes = 100 * 1024;
// The list view cannot hold a row taller than 32767 pixels: text of a block longer than
// rowTextChars characters is cut into several rows of about pieceTextChars of text.
constexpr int rowTextChars = 4 * 1024;
constexpr int pieceTextChars = 2 * 1024;
} // namespace CommentLimits
