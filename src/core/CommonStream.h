// The program's compressed-stream format (account-set backups, ".fbz") and the Base64 text used
// for secrets in SysSet.ini.
//
// Compressed stream: a signed 32-bit little-endian length of the uncompressed content, then one
// zlib stream (level 9, window bits 15, memory level 8, default strategy) of that content and
// nothing after it. Empty content is never stored. A stream is accepted only when the zlib data
// is complete, its checksum matches, it inflates to exactly the recorded length and no bytes
// follow it; anything else (a short stream, a damaged zlib stream, a wrong or negative length,
// trailing bytes) is refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Replaces the non-empty content of *stream by its compressed form. False (stream unchanged) when
// stream is null, empty, larger than the format's 2 GB - 1 or compression fails.
bool CompressMemStream(QByteArray *stream);
// Replaces a compressed stream by its content. False (stream unchanged) when stream is null or
// empty, or the compressed data is not sound in any of the ways listed above.
bool DecompressMemStream(QByteArray *stream);

// Progress of a streaming call: bytes of uncompressed content done so far, and their total.
using StreamProgress = std::function<void(qint64 done, qint64 total)>;

// Streaming forms for large files: only buffers of about 1 MB are held in memory. `source` must be
// open for reading and `target` for writing. CompressStream reads `source` from its start to its
// end (it must not be sequential, so its size is known for the header); DecompressStream reads
// from the current position. Both throw std::runtime_error with a message fit for the operator
// when the content is empty or too large, the compressed data is damaged or truncated, its length
// does not match, or a device cannot be read or written. `target` may then hold partial output.
// Return the number of bytes written to `target`.
qint64 CompressStream(QIODevice &source, QIODevice &target, const StreamProgress &progress = {});
qint64 DecompressStream(QIODevice &source, QIODevice &target, const StreamProgress &progress = {});

// Base64 (RFC 4648 alphabet, "=" padding) of the UTF-8 bytes of text, CR LF after every 76
// characters, none after the last line.
QString StrToBase64(const QString &text);
// The text whose UTF-8 bytes `base64` encodes. Characters outside the alphabet (line breaks,
// blanks, "=") are skipped; a final incomplete group yields the whole bytes it holds. Never fails:
// bytes that are not valid UTF-8 decode as U+FFFD.
QString Base64ToStr(const QString &base64);
