#pragma once
#include <QList>
#include <QString>
#include <optional>

class QSqlDatabase;

namespace wf {

// Rows of one imported table whose values the import doubts: the file states no checksum, so a
// damaged cell may still be read; these are the ones that cannot be real. Kinds:
// - BadText: text that is not valid UTF-8 after the conversion, or holds U+FFFD, a control
//   character other than tab, line feed and carriage return (U+0000-U+001F, U+007F-U+009F) or a
//   Unicode noncharacter (U+FDD0-U+FDEF, U+xxFFFE, U+xxFFFF);
// - BadDate: a date/time before the year 100 or after 9999, or not a number;
// - TooLong: text longer than its column's declared number of characters, or binary data longer
//   than its column's bytes;
// - LostData: a long text or OLE object whose row points to a page that holds no long values or
//   to a row that page does not have;
// - MissingKey: no value in a column of the primary key or of an index that requires one.
// A row with several such cells of one kind counts once for that kind.
struct ImportDoubt
{
    enum Kind { BadText, BadDate, TooLong, LostData, MissingKey };
    static constexpr int KindCount = 5;
    QString table;
    Kind kind = BadText;
    qint64 rows = 0;

    // The learner's message, e.g. "表 Orders：3 行有无法解读的文字".
    QString text() const;
    // The name of the kind as the copy and the import helper write it ("text", "date", "length",
    // "lost", "key").
    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(const QString &name);
    bool operator==(const ImportDoubt &) const = default;
};

// Text that real text does not hold, as BadText describes (a QString from invalid UTF-8 holds U+FFFD).
bool isDoubtfulText(const QString &text);

// The table of an imported copy that keeps its doubts (tbl, kind, rows); it exists only when there
// are doubts.
inline QString importDoubtsTable() { return QStringLiteral("import_doubts"); }
// The table of a copy that records the Access file it was made from (see ImportSource).
inline QString importSourceTable() { return QStringLiteral("import_source"); }

// What the programs say of an Access file imported with doubts: the file and every doubt, in one
// line; empty when there are none.
QString importDoubtsMessage(const QString &accessPath, const QList<ImportDoubt> &doubts);

// The doubts kept in an imported copy; none for a clean copy or a file that is no copy.
QList<ImportDoubt> readImportDoubts(const QSqlDatabase &db);
QList<ImportDoubt> readImportDoubts(const QString &sqlitePath);

} // namespace wf
