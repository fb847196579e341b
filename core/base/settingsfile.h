#pragma once
#include <QPoint>
#include <QString>
#include <optional>

namespace wf {

// The small private-profile file (setting/system.ini) in code page 936: [section] lines and
// key=value entries. Names are matched without regard to letter case; blanks around names and
// values are ignored; ';' starts a comment line; CRLF and LF line ends and a missing final newline
// are all read. A write changes one entry and keeps every other byte of the file, and replaces the
// file atomically, so an interrupted write never leaves a broken file.
class SettingsFile
{
public:
    explicit SettingsFile(QString path);

    QString path() const { return m_path; }

    // The entry's value, at most 255 bytes of it in code page 936 (never cut inside a character),
    // or the default when the file, the section or the key is missing, or when the file cannot be
    // read or the stored bytes are not valid code page 936 (then *error says so).
    QString read(const QString &section, const QString &key, const QString &defaultValue,
                 QString *error = nullptr) const;

    // Creates the file, the section and the entry as needed, or replaces the entry's value.
    bool write(const QString &section, const QString &key, const QString &value, QString *error = nullptr);

    // Whether write() can replace the file: its folder (or the nearest one that exists) can be
    // written to.
    bool isWritable() const;

    // Removes the temporary files of writes that were killed before their rename (left beside the
    // file, unlocked and older than a minute). The programs call this once at start.
    void removeAbandonedWrites() const;

    // The entries of this system.
    static constexpr const char *StudySection = "study";
    static constexpr const char *SettingSection = "setting";
    static constexpr const char *CourseKeyEntry = "kecheng";       // [study], default "dext1"
    static constexpr const char *CourseNameEntry = "kechenmingcheng"; // [setting], default "1"
    static constexpr const char *CourseNumberEntry = "kechen";      // [setting], written only

private:
    QString m_path;
};

// The current course as both programs read it at start: [study] kecheng, then [setting]
// kechenmingcheng. Reading it first removes what killed writes of the file left behind.
struct StoredCourse
{
    QString key;  // course key, such as "dext1"
    QString name; // course name shown as the title
    // *error says what went wrong reading them (defaults were used then).
    static StoredCourse read(const SettingsFile &settings, QString *error = nullptr);
};

// What each program keeps of itself in a section of its own ([wordfern], [pebbledrill]): the place
// of its window (x, y) and the reading setters (cishu: plays of each word, miao: the pause). An entry
// that is missing or not a number is left unset; the setters are kept within 1 to 16.
struct ProgramSettings
{
    static constexpr const char *TrainerSection = "wordfern";
    static constexpr const char *ReaderSection = "pebbledrill";

    std::optional<QPoint> position;
    std::optional<int> cishu;
    std::optional<int> miao;

    static ProgramSettings read(const SettingsFile &settings, const QString &section, QString *error = nullptr);
    // Writes the entries that are set and differ from what the file holds; the other entries and
    // sections of the file stay as they are.
    bool write(SettingsFile &settings, const QString &section, QString *error = nullptr) const;
    bool operator==(const ProgramSettings &) const = default;
};

// Confirming a course writes [study] kecheng, [setting] kechen, [setting] kechenmingcheng in this
// order. When a write fails, the others are still attempted.
bool storeCourse(SettingsFile &settings, const QString &key, const QString &number, const QString &name,
                 QString *error = nullptr);

} // namespace wf
