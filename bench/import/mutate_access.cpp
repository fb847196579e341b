// Mutation run of the Access import: for each Access fixture, the pristine file is imported once as
// the reference; then `count` seeded mutations of it (1-8 flipped bits, a zeroed page, a cut at a
// page boundary or inside a page, a catalogue page overwritten) are imported as the programs do,
// through the import helper with a timeout, and each case is classified:
//   refused   the import failed with a message
//   crashed   the helper crashed; the calling program reported it as a damaged file
//   hang      the helper made no progress within the timeout and was ended
//   clean     imported without doubts, the copy equal to the reference
//   doubts    imported with doubts reported
//   SILENT    imported without doubts, yet the copy differs from the reference
// The copies are compared table by table and row by row (rows in any order), leaving out the
// doubts table. SILENT and hang must be 0; every SILENT case is listed with what differs.
// With --every-page the cases of each file are instead every one of its pages zeroed in turn.
//   mutate_access [--seed N] [--count N] [--every-page] [--timeout SECONDS] [--verbose] [FILE...]
#include "core/import/legacyimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

using namespace wf;

namespace {

enum Class { Refused, Crashed, Hang, Clean, Doubts, Silent, ClassCount };
const char *const ClassNames[ClassCount] = {"refused", "crashed", "hang", "clean", "doubts", "SILENT"};

struct Table
{
    QStringList columns;
    QStringList rows; // each row's cells joined, sorted
};
using Copy = std::map<QString, Table>;

// The tables of an imported copy, without the doubts and the source record.
Copy readCopy(const QString &path)
{
    Copy copy;
    const QString connection = QStringLiteral("mutate-read");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            for (const QString &name : db.tables()) {
                if (name == importDoubtsTable() || name == importSourceTable())
                    continue;
                Table &table = copy[name];
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
                const int columns = q.record().count();
                for (int c = 0; c < columns; ++c)
                    table.columns << q.record().fieldName(c);
                while (q.next()) {
                    QStringList cells;
                    for (int c = 0; c < columns; ++c)
                        cells << (q.value(c).isNull() ? QStringLiteral("\u2400") : q.value(c).toString());
                    table.rows << cells.join(QChar(0x1F));
                }
                table.rows.sort();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return copy;
}

QString shorten(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text.size() > 48 ? text.left(45) + QStringLiteral("...") : text;
}

// What differs between the reference and a copy, in a line; empty when nothing does. *structural
// is set when tables, columns or row counts differ (not only cell values).
QString difference(const Copy &reference, const Copy &copy, bool *structural)
{
    *structural = false;
    QStringList said;
    for (const auto &[name, table] : reference) {
        const auto found = copy.find(name);
        if (found == copy.end()) {
            *structural = true;
            said << QStringLiteral("table %1 missing").arg(name);
            continue;
        }
        const Table &other = found->second;
        if (other.columns != table.columns) {
            *structural = true;
            said << QStringLiteral("table %1: columns differ").arg(name);
            continue;
        }
        if (other.rows.size() != table.rows.size()) {
            *structural = true;
            said << QStringLiteral("table %1: %2 rows instead of %3").arg(name).arg(other.rows.size()).arg(table.rows.size());
            continue;
        }
        QStringList onlyRef, onlyCopy;
        std::set_difference(table.rows.begin(), table.rows.end(), other.rows.begin(), other.rows.end(), std::back_inserter(onlyRef));
        std::set_difference(other.rows.begin(), other.rows.end(), table.rows.begin(), table.rows.end(), std::back_inserter(onlyCopy));
        if (onlyRef.isEmpty())
            continue;
        // The changed cells of the first changed row (sorted rows pair up unless a key changed), as
        // an example.
        QStringList example;
        const QStringList a = onlyRef.front().split(QChar(0x1F)), b = onlyCopy.front().split(QChar(0x1F));
        for (qsizetype c = 0; c < std::min(a.size(), b.size()) && example.size() < 3; ++c)
            if (a[c] != b[c])
                example << QStringLiteral("%1: \"%2\" -> \"%3\"").arg(table.columns.value(c), shorten(a[c]), shorten(b[c]));
        said << QStringLiteral("table %1: %2 rows differ (%3)").arg(name).arg(onlyRef.size()).arg(example.join(QStringLiteral(", ")));
    }
    for (const auto &[name, table] : copy) {
        if (!reference.count(name)) {
            *structural = true;
            said << QStringLiteral("extra table %1").arg(name);
        }
    }
    return said.join(QStringLiteral("; "));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qsizetype pageSizeOf(const QByteArray &bytes)
{
    // Jet 3 files have pages of 2 KiB, Jet 4 and ACE of 4 KiB (version byte at 0x14).
    return bytes.size() > 0x14 && bytes[0x14] == 0 ? 2048 : 4096;
}

QByteArray zeroPage(const QByteArray &pristine, qsizetype page, QString *what)
{
    QByteArray bytes = pristine;
    const qsizetype pageSize = pageSizeOf(bytes);
    std::fill(bytes.begin() + page * pageSize, bytes.begin() + std::min(bytes.size(), (page + 1) * pageSize), '\0');
    *what = QStringLiteral("page %1 zeroed").arg(page);
    return bytes;
}

// One mutation of `pristine`, described in *what.
QByteArray mutate(const QByteArray &pristine, std::mt19937_64 &random, QString *what)
{
    QByteArray bytes = pristine;
    const qsizetype pageSize = pageSizeOf(bytes);
    const qsizetype pages = bytes.size() / pageSize;
    auto below = [&](qsizetype n) { return qsizetype(std::uniform_int_distribution<qint64>(0, std::max<qint64>(n, 1) - 1)(random)); };
    const int kind = int(below(100));
    if (kind < 45) {
        const int flips = 1 + int(below(8));
        QStringList at;
        for (int i = 0; i < flips; ++i) {
            const qsizetype offset = below(bytes.size());
            const int bit = int(below(8));
            bytes[offset] = char(bytes[offset] ^ (1 << bit));
            at << QStringLiteral("%1.%2").arg(offset).arg(bit);
        }
        *what = QStringLiteral("bits flipped at %1").arg(at.join(QLatin1Char(' ')));
    } else if (kind < 70) {
        const qsizetype page = below(pages);
        std::fill(bytes.begin() + page * pageSize, bytes.begin() + (page + 1) * pageSize, '\0');
        *what = QStringLiteral("page %1 zeroed").arg(page);
    } else if (kind < 78) {
        const qsizetype page = 1 + below(pages - 1);
        bytes.truncate(page * pageSize);
        *what = QStringLiteral("cut after page %1").arg(page);
    } else if (kind < 85) {
        const qsizetype length = 1 + below(bytes.size() - 1);
        bytes.truncate(length % pageSize == 0 ? length - 1 : length);
        *what = QStringLiteral("cut to %1 bytes").arg(bytes.size());
    } else {
        // A page of the catalogue: its definition (page 2) or one of its data pages (type 1,
        // owned by page 2), overwritten with another page of the file or with noise.
        std::vector<qsizetype> catalogue{2};
        for (qsizetype p = 3; p < pages; ++p) {
            const uchar *page = reinterpret_cast<const uchar *>(bytes.constData() + p * pageSize);
            if (page[0] == 0x01 && page[4] == 2 && page[5] == 0 && page[6] == 0 && page[7] == 0)
                catalogue.push_back(p);
        }
        const qsizetype target = catalogue[size_t(below(qsizetype(catalogue.size())))];
        if (below(2) == 0) {
            const qsizetype source = below(pages);
            std::copy(pristine.begin() + source * pageSize, pristine.begin() + (source + 1) * pageSize,
                      bytes.begin() + target * pageSize);
            *what = QStringLiteral("catalogue page %1 overwritten with page %2").arg(target).arg(source);
        } else {
            for (qsizetype i = 0; i < pageSize; ++i)
                bytes[target * pageSize + i] = char(below(256));
            *what = QStringLiteral("catalogue page %1 overwritten with noise").arg(target);
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    quint64 seed = 1;
    int count = 100, timeoutSeconds = 10;
    bool verbose = false, everyPage = false;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toULongLong();
        else if (args[i] == QLatin1String("--count") && i + 1 < args.size())
            count = args[++i].toInt();
        else if (args[i] == QLatin1String("--timeout") && i + 1 < args.size())
            timeoutSeconds = args[++i].toInt();
        else if (args[i] == QLatin1String("--verbose"))
            verbose = true;
        else if (args[i] == QLatin1String("--every-page"))
            everyPage = true;
        else if (args[i].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "usage: mutate_access [--seed N] [--count N] [--every-page] [--timeout SECONDS] [--verbose] [FILE...]\n");
            return 2;
        } else
            files << args[i];
    }
    if (files.isEmpty()) {
        for (const char *name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"})
            files << QStringLiteral(WF_FIXTURE_DIR "/access/") + QLatin1String(name);
    }
    const QString worker = importWorker();
    if (worker.isEmpty()) {
        std::fprintf(stderr, "the import helper wordfern-import is not beside this program\n");
        return 2;
    }
    if (everyPage)
        std::printf("mutation run of the Access import: every page zeroed in turn, timeout %d s\n", timeoutSeconds);
    else
        std::printf("mutation run of the Access import: seed %llu, %d cases per file, timeout %d s\n",
                    static_cast<unsigned long long>(seed), count, timeoutSeconds);

    std::mt19937_64 random(seed);
    std::vector<std::array<int, ClassCount>> counts;
    std::vector<int> structuralSilent;
    QStringList silentCases;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        std::array<int, ClassCount> row{};
        int silentStructural = 0;
        const QByteArray pristine = readFile(file);
        QTemporaryDir dir;
        const QString access = dir.filePath(name);
        QFile::copy(file, access);
        QFile::setPermissions(access, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QList<ImportDoubt> doubts;
        WorkerEnd end = WorkerEnd::NotStarted;
        const QString referencePath = dir.filePath(QStringLiteral("reference.sqlite"));
        if (pristine.isEmpty() || !importInWorker(worker, access, referencePath, {}, &error, &doubts, timeoutSeconds * 1000, &end)
            || !doubts.isEmpty()) {
            std::fprintf(stderr, "%s: the pristine file does not import clean: %s\n", qPrintable(name),
                         qPrintable(pristine.isEmpty()    ? QStringLiteral("cannot be read")
                                    : !error.isEmpty() ? error
                                                       : doubts.value(0).text()));
            return 1;
        }
        const Copy reference = readCopy(referencePath);
        const qsizetype cases = everyPage ? pristine.size() / pageSizeOf(pristine) : count;
        for (int i = 0; i < cases; ++i) {
            QString what;
            const QByteArray mutated = everyPage ? zeroPage(pristine, i, &what) : mutate(pristine, random, &what);
            const QString copyPath = dir.filePath(QStringLiteral("case.sqlite"));
            QFile::remove(copyPath);
            {
                QFile f(access);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(mutated) != mutated.size())
                    return 1;
            }
            error.clear();
            const bool imported = importInWorker(worker, access, copyPath, {}, &error, &doubts, timeoutSeconds * 1000, &end);
            Class result = Refused;
            QString detail = error;
            if (imported) {
                bool structural = false;
                const QString differs = difference(reference, readCopy(copyPath), &structural);
                if (!doubts.isEmpty()) {
                    result = Doubts;
                    QStringList texts;
                    for (const ImportDoubt &doubt : doubts)
                        texts << doubt.text();
                    detail = texts.join(QStringLiteral("；")) + (differs.isEmpty() ? QStringLiteral(" (copy equal)") : QString());
                } else if (differs.isEmpty()) {
                    result = Clean;
                    detail.clear();
                } else {
                    result = Silent;
                    silentStructural += structural ? 1 : 0;
                    detail = differs;
                    silentCases << QStringLiteral("%1 #%2 %3 [%4]: %5").arg(name).arg(i).arg(what, structural ? QStringLiteral("structure") : QStringLiteral("cells"), differs);
                }
            } else if (end == WorkerEnd::Crashed) {
                result = Crashed;
            } else if (end == WorkerEnd::Stalled) {
                result = Hang;
            }
            ++row[result];
            if (verbose)
                std::printf("%s #%d %s: %s %s\n", qPrintable(name), i, qPrintable(what), ClassNames[result], qPrintable(detail));
        }
        counts.push_back(row);
        structuralSilent.push_back(silentStructural);
        QFile::remove(referencePath);
    }

    std::printf("\n%-24s", "file");
    for (const char *c : ClassNames)
        std::printf("%9s", c);
    std::printf("%9s\n", "cases");
    std::array<int, ClassCount> total{};
    for (size_t f = 0; f < counts.size(); ++f) {
        std::printf("%-24s", qPrintable(QFileInfo(files[qsizetype(f)]).fileName()));
        int cases = 0;
        for (int c = 0; c < ClassCount; ++c) {
            std::printf("%9d", counts[f][c]);
            total[c] += counts[f][c];
            cases += counts[f][c];
        }
        std::printf("%9d\n", cases);
    }
    std::printf("%-24s", "all");
    int cases = 0;
    for (int c = 0; c < ClassCount; ++c) {
        std::printf("%9d", total[c]);
        cases += total[c];
    }
    std::printf("%9d\n", cases);
    int structural = 0;
    for (int s : structuralSilent)
        structural += s;
    std::printf("\nsilent differences: %d (tables, columns or row counts: %d; cell values only: %d); hangs: %d; seed %llu\n",
                total[Silent], structural, total[Silent] - structural, total[Hang], static_cast<unsigned long long>(seed));
    for (const QString &line : silentCases)
        std::printf("  %s\n", qPrintable(line));
    return total[Silent] == 0 && total[Hang] == 0 ? 0 : 1;
}
