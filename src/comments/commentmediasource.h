#pragma once

#include <QString>

// Media of comments (pictures, videos, voice messages) come from the service: only https
// URLs, or http URLs to a loopback host, may reach the player or the picture viewer.
// Local files, other schemes and addresses hiding control characters are refused.
namespace CommentMediaSource {

bool isServiceMedia(const QString &source);
// Warns that `who` refused source, naming only its scheme (the rest may hold a token).
void logRefused(const char *who, const QString &source);

} // namespace CommentMediaSource
