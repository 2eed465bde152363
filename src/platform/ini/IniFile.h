// An INI file with the semantics of the Windows profile routines, which the settings files were
// always written with:
// - section and key names match without regard to letter case;
// - a value is the text after the first "=", with the blanks around key and value trimmed; there
//   are no escapes and no quoting (a trailing "\" is an ordinary character, never a continuation);
// - when a name appears twice, the first section of that name and its first key of that name count;
// - lines starting with ";" are comments; lines the parser does not understand are kept as they are.
// Writing keeps the order of sections, keys, comments and blank lines. Every write goes to disk at
// once: a temporary file in the same directory is written, flushed and renamed over the file, so a
// crash leaves either the old or the new file. A new file is created readable and writable by its
// owner only (0600); an existing file keeps its mode. Files are written in UTF-8 without a byte
// order mark; reading accepts UTF-8 (with or without the mark), UTF-16 with a mark, and falls back
// to GBK when the bytes are not valid UTF-8, as older installations wrote them.
//
// Reading never throws: an unreadable or garbage file reads as (mostly) empty. Writing throws
// std::runtime_error naming the path and the reason. A file that exists but could not be read is
// never overwritten, so a passing read error cannot wipe the settings.
//
// Each write first re-reads the file from disk and then changes only the keys it was asked to, so
// two objects on one path do not undo each other's keys. Reads answer from memory (see reload()).
// Use one object per file per operation; the program has one writer at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ini {

class IniFile
{
public:
    // Loads the file when it exists; a missing file reads as empty and is created by the first write.
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    // Whether the file existed at the last (re)load or has been written since.
    bool exists() const { return m_exists; }
    // Reads the file again from disk, dropping what was held in memory.
    void reload();

    // The value of the key, or def when the section or key is absent. A present empty value is "".
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // The value as a whole decimal number (blanks around and one sign allowed); def when the key is
    // absent, empty, not a whole number or out of range of int.
    int readInteger(const QString &section, const QString &key, int def) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    // Section names in file order, each once, spelled as its first occurrence.
    QStringList sections() const;
    // Key names of the section in file order, each once.
    QStringList keys(const QString &section) const;

    // Sets the key, adding the section (at the end of the file) or the key (after the section's last
    // line) when absent. An existing key keeps its spelling and place. Throws std::runtime_error when
    // the file cannot be written or a name or value cannot be stored in an INI line (line breaks, an
    // empty name, "=" in a key, "]" in a section name, a key starting with ";" or "[").
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    // Removes every section of that name with all its lines. Nothing happens when it is absent.
    void eraseSection(const QString &section);
    // Removes the key (all its lines) from the section. Nothing happens when it is absent.
    void deleteKey(const QString &section, const QString &key);

    // Runs several writes made through this object as one: the file is re-read once before fn and
    // written once after it. When fn throws, nothing is written, memory is re-read from disk and the
    // exception goes on. Batches may nest; the outermost one writes.
    void batch(const std::function<void()> &fn);

private:
    enum class Kind { Other, Comment, Blank, Section, Key };
    struct Line
    {
        Kind kind = Kind::Other;
        QString raw;    // the line as read (without the line break); rebuilt for changed keys
        QString name;   // section name or key name, trimmed
        QString value;  // key value, trimmed
    };

    void load();
    void parse(const QString &text);
    static Line parseLine(const QString &raw);
    void beginChange();
    void endChange();
    void save();

    // Index of the header line of the first section of that name, or -1.
    int findSection(const QString &section) const;
    // One past the last line belonging to the section whose header is at index hdr.
    int sectionEnd(int hdr) const;
    int findKey(int hdr, const QString &key) const;

    QString m_path;
    std::vector<Line> m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_exists = false;
    bool m_unreadable = false;  // exists but could not be read: refuse to overwrite
    QString m_readError;
    int m_batchDepth = 0;
    bool m_dirty = false;
};

} // namespace ini
