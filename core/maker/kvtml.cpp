#include "core/maker/kvtml.h"
#include "core/base/errors.h"
#include "core/maker/rowtext.h"
#include "core/maker/sourcetext.h"
#include "core/maker/wordsource.h"

#include <QMap>
#include <QXmlStreamReader>

#include <algorithm>

namespace wf {

using namespace wordfile;

namespace {

// KVTML 2: <kvtml version="2.0"><identifiers><identifier id=".."><name/><locale/></identifier>...
// <entries><entry><translation id=".."><text/><pronunciation/></translation>...
struct Identifier
{
    QString id, name, locale;
};

struct Entry
{
    int line = 0;
    QMap<QString, QString> text, pronunciation; // by identifier
};

struct KvtmlFile
{
    QString version;
    std::vector<Identifier> identifiers;
    std::vector<Entry> entries;
};

bool namesAny(const Identifier &i, const QStringList &words)
{
    const QString both = (i.name + QLatin1Char(' ') + i.locale).toLower();
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return both.contains(w); });
}

constexpr int MaxKvtmlDepth = 64;

// The text of the element just started at `depth`, with that of the elements inside it, up to and
// with its end element. Read in a loop (the reader's own readElementText goes one call deeper for
// each element inside, so a hostile file could overflow the stack); false where the elements go
// past MaxKvtmlDepth levels. A broken file ends it early, as xml.hasError() then says.
bool elementText(QXmlStreamReader &xml, qsizetype depth, QString *text)
{
    qsizetype inner = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth + ++inner >= MaxKvtmlDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            if (inner-- == 0)
                return true;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            *text += xml.text();
            break;
        default:
            break;
        }
    }
    return true;
}

// The identifiers and entries of the file, element by element; false with *error on broken XML
// or elements nested past MaxKvtmlDepth.
bool parseKvtml(const QString &path, const QString &text, KvtmlFile *file, QString *error)
{
    QXmlStreamReader xml(text);
    std::vector<Identifier> &identifiers = file->identifiers;
    std::vector<Entry> &entries = file->entries;
    QStringList open; // the open elements
    QString translationId;
    const auto tooDeep = [&] {
        return fail(error, atLine(path, int(xml.lineNumber()))
                               + QStringLiteral("KVTML 文件的元素套了 %1 层以上，不是单词表。").arg(MaxKvtmlDepth));
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (open.size() >= MaxKvtmlDepth) // KVTML nests a few levels; each level costs memory
                return tooDeep();
            const QString name = xml.name().toString();
            const QString parent = open.isEmpty() ? QString() : open.last();
            if (name == QLatin1String("kvtml"))
                file->version = xml.attributes().value(QLatin1String("version")).toString();
            else if (name == QLatin1String("identifier") && parent == QLatin1String("identifiers"))
                identifiers.push_back({xml.attributes().value(QLatin1String("id")).toString(), {}, {}});
            else if ((name == QLatin1String("name") || name == QLatin1String("locale"))
                     && parent == QLatin1String("identifier") && !identifiers.empty()) {
                QString value;
                if (!elementText(xml, open.size(), &value))
                    return tooDeep();
                (name == QLatin1String("name") ? identifiers.back().name : identifiers.back().locale) = plain(value);
                continue; // elementText consumed the end element
            } else if (name == QLatin1String("entry") && parent == QLatin1String("entries")) {
                entries.emplace_back();
                entries.back().line = int(xml.lineNumber());
            } else if (name == QLatin1String("translation") && parent == QLatin1String("entry"))
                translationId = xml.attributes().value(QLatin1String("id")).toString();
            else if ((name == QLatin1String("text") || name == QLatin1String("pronunciation"))
                     && parent == QLatin1String("translation") && !entries.empty()) {
                QString value;
                if (!elementText(xml, open.size(), &value))
                    return tooDeep();
                (name == QLatin1String("text") ? entries.back().text : entries.back().pronunciation)[translationId] = plain(value);
                continue;
            }
            open << name;
        } else if (xml.isEndElement() && !open.isEmpty()) {
            open.removeLast();
        }
    }
    if (xml.hasError())
        return fail(error, atLine(path, int(xml.lineNumber())) + QStringLiteral("KVTML 文件有误：%1").arg(xml.errorString()));
    return true;
}

struct Columns
{
    QString jp, fy, cn; // identifier ids; empty where the file has none
};

// Japanese: the identifier whose locale or name says so, else the first. Meaning: one that says
// Chinese, else the first other one. Reading: one more that says kana or reading.
Columns chooseColumns(const std::vector<Identifier> &identifiers)
{
    static const QStringList japanese = {QStringLiteral("ja"), QStringLiteral("japan"), QStringLiteral("日本"),
                                         QStringLiteral("日语"), QStringLiteral("日文")};
    static const QStringList chinese = {QStringLiteral("zh"), QStringLiteral("chinese"), QStringLiteral("中文"),
                                        QStringLiteral("汉语"), QStringLiteral("中国")};
    static const QStringList reading = {QStringLiteral("kana"), QStringLiteral("reading"), QStringLiteral("furigana"),
                                        QStringLiteral("hira"), QStringLiteral("读音"), QStringLiteral("假名"),
                                        QStringLiteral("よみ"), QStringLiteral("読み")};
    const auto find = [&](const QStringList &words, const QStringList &except) -> QString {
        for (const Identifier &i : identifiers)
            if (!except.contains(i.id) && namesAny(i, words) && !namesAny(i, reading))
                return i.id;
        return {};
    };
    Columns c;
    c.jp = find(japanese, {});
    if (c.jp.isEmpty())
        c.jp = identifiers.front().id;
    c.cn = find(chinese, {c.jp});
    for (const Identifier &i : identifiers)
        if (i.id != c.jp && i.id != c.cn && namesAny(i, reading)) {
            c.fy = i.id;
            break;
        }
    if (c.cn.isEmpty())
        for (const Identifier &i : identifiers)
            if (i.id != c.jp && i.id != c.fy) {
                c.cn = i.id;
                break;
            }
    return c;
}

} // namespace

bool readKvtml(const QString &path, const QString &text, std::vector<DraftRow> *rows, QString *error)
{
    KvtmlFile file;
    if (!parseKvtml(path, text, &file, error))
        return false;
    if (!file.version.startsWith(QLatin1Char('2')))
        return fail(error, QStringLiteral("%1：只能读取 KVTML 2 文件（这个文件的版本是“%2”）。").arg(shownName(path), file.version));
    if (file.identifiers.empty())
        return fail(error, QStringLiteral("%1：KVTML 文件中没有语言（identifiers）。").arg(shownName(path)));
    const Columns c = chooseColumns(file.identifiers);
    std::vector<DraftRow> out;
    for (const Entry &e : file.entries) {
        DraftRow row;
        row.jp = e.text.value(c.jp);
        row.fy = plainReading(!c.fy.isEmpty() && !e.text.value(c.fy).isEmpty() ? e.text.value(c.fy)
                                                                              : e.pronunciation.value(c.jp));
        row.cn = c.cn.isEmpty() ? QString() : e.text.value(c.cn);
        if (row.jp.isEmpty())
            continue;
        if (!withinLengths(path, e.line, row, error))
            return false;
        out.push_back(row);
    }
    return handOver(path, out, QStringLiteral("%1 中没有单词。"), rows, error);
}

} // namespace wf
