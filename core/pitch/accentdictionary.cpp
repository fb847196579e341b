/*
 * Proposes a word's accent type from MeCab's analysis of it. The constructor builds a temporary
 * folder of links with its own dicrc and opens the tagger there; a failure leaves the tagger null
 * and a message in the error text. lookup() goes through the analyses from the best on, turns
 * their nodes into tokens with tokenOf(), and takes the first one that fits the wanted reading.
 * The parts of that analysis go to combineAccent(), and the type is kept when the mora counts
 * agree.
 */
#include "core/pitch/accentdictionary.h"
#include "core/accent/morae.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <mecab.h>

namespace wf {

namespace {

const char *const defaultFolder = "/var/lib/mecab/dic/open-jtalk/naist-jdic";

// One dictionary word of an analysis.
struct Token
{
    QString pos, reading; // reading in katakana
    AccentPart part;
    bool known = false;
};

// A feature list: part of speech first, then (from the end) reading, pronunciation, "type/morae"
// and the combination rule.
std::optional<Token> tokenOf(const mecab_node_t *node)
{
    Token t;
    t.known = node->stat != MECAB_UNK_NODE;
    const QStringList f = QString::fromUtf8(node->feature).split(u',');
    if (f.size() < 5)
        return std::nullopt;
    t.pos = f.front();
    t.part.pos = t.pos;
    // The "type/morae" field: the first from the end that reads as two numbers.
    qsizetype at = -1;
    for (qsizetype i = f.size() - 1; i >= 2; --i) {
        const QStringList tm = f[i].split(u'/');
        if (tm.size() == 2) {
            bool okMorae = false;
            tm[1].toInt(&okMorae);
            if (okMorae) {
                at = i;
                break;
            }
        }
    }
    // An unknown word comes back as a token with known false, a known word without the field as no
    // token; lookup() rejects the analysis in both cases.
    if (at < 2 || !t.known)
        return t.known ? std::nullopt : std::optional<Token>(t);
    // For fields ending in ニホン,ニホン,2/3,C1 the match is 2/3: type 2, 3 morae, rule C1 after it,
    // pronunciation just before it and the reading before that. If nothing follows the match, the
    // rule is *.
    const QStringList tm = f[at].split(u'/');
    bool okType = false;
    const int type = tm[0].toInt(&okType);
    if (okType)
        t.part.type = type;
    t.part.morae = tm[1].toInt();
    t.part.rule = at + 1 < f.size() ? f[at + 1] : QStringLiteral("*");
    t.reading = f[at - 2];
    t.part.pronunciation = f[at - 1];
    return t;
}

} // namespace

struct AccentDictionary::Impl
{
    QTemporaryDir folder; // links to the dictionary's files and a dicrc
    mecab_t *tagger = nullptr;
    QString error;
    mutable QMutex lock; // one parse at a time
};

AccentDictionary::AccentDictionary()
    : AccentDictionary(qEnvironmentVariableIsSet("WORDFERN_NAIST_DIC") ? qEnvironmentVariable("WORDFERN_NAIST_DIC")
                                                                         : QString::fromLatin1(defaultFolder))
{
}

AccentDictionary::AccentDictionary(const QString &source)
    : d(std::make_unique<Impl>())
{
    const QDir dic(source);
    if (!QFileInfo(dic.filePath(QStringLiteral("sys.dic"))).isFile()) {
        d->error = QStringLiteral("The accent dictionary is not installed (no %1; Debian package open-jtalk-mecab-naist-jdic)")
                       .arg(QDir::toNativeSeparators(dic.filePath(QStringLiteral("sys.dic"))));
        return;
    }
    if (!d->folder.isValid()) {
        d->error = QStringLiteral("No temporary folder for the accent dictionary: %1").arg(d->folder.errorString());
        return;
    }
    const QDir own(d->folder.path());
    // The source's own dicrc must not be linked: the file opened for writing below has that name,
    // and writing through a link would overwrite the source's file.
    for (const QFileInfo &file : dic.entryInfoList(QDir::Files)) {
        if (file.fileName() != QLatin1String("dicrc"))
            QFile::link(file.absoluteFilePath(), own.filePath(file.fileName()));
    }
    QFile rc(own.filePath(QStringLiteral("dicrc")));
    // The flush brings a write error, such as a full disk, to light here, before MeCab reads the
    // file.
    if (!rc.open(QIODevice::WriteOnly)
        || rc.write("cost-factor = 800\nbos-feature = BOS/EOS,*,*,*,*,*,*,*,*\n") < 0 || !rc.flush()) {
        d->error = QStringLiteral("The accent dictionary could not be prepared: %1").arg(rc.errorString());
        return;
    }
    rc.close();
    const QByteArray args = "-d " + QFile::encodeName(own.path());
    d->tagger = mecab_new2(args.constData());
    if (!d->tagger) {
        d->error = QStringLiteral("MeCab could not open the accent dictionary: %1").arg(QString::fromUtf8(mecab_strerror(nullptr)));
        return;
    }
    const mecab_dictionary_info_t *info = mecab_dictionary_info(d->tagger);
    // lookup() hands MeCab UTF-8 and reads UTF-8 back, so another charset is refused. Case and
    // hyphens do not matter: UTF-8 and utf8 both pass. Missing information gives an empty name,
    // which is refused as well.
    QString charset = info && info->charset ? QString::fromLatin1(info->charset).toLower() : QString();
    if (charset.remove(u'-') != QLatin1String("utf8")) {
        mecab_destroy(d->tagger);
        d->tagger = nullptr;
        d->error = QStringLiteral("The accent dictionary is not in UTF-8");
    }
}

AccentDictionary::~AccentDictionary()
{
    // Runs before the members of Impl are destroyed, so the tagger is closed while its temporary
    // folder still exists.
    if (d->tagger)
        mecab_destroy(d->tagger);
}

bool AccentDictionary::available() const { return d->tagger != nullptr; }

QString AccentDictionary::error() const { return d->error; }

WordAccent AccentDictionary::lookup(const QString &word, const QString &reading) const
{
    WordAccent result;
    const QString given = toHiragana(reading.trimmed());
    result.reading = given;
    result.morae = int(splitMorae(given).size());
    const QString text = word.trimmed();
    // The result already holds the given reading and its morae, so a caller gets these even when
    // no type can be found.
    if (!d->tagger || text.isEmpty())
        return result;
    // The dictionary spells its readings in katakana, so the comparison is made in katakana while
    // the result stays in hiragana.
    const QString wanted = toKatakana(given);
    const QByteArray utf8 = text.toUtf8();

    // Held until the function returns, so calls from several threads take turns with the shared
    // tagger.
    QMutexLocker locker(&d->lock);
    mecab_lattice_t *lattice = mecab_lattice_new();
    mecab_lattice_set_sentence2(lattice, utf8.constData(), utf8.size());
    mecab_lattice_set_request_type(lattice, MECAB_NBEST);
    // Without a reading the best analysis alone counts; with one, up to 30 are tried in order
    // until the spelling fits.
    const int tries = wanted.isEmpty() ? 1 : 30;
    std::optional<std::vector<Token>> chosen;
    if (mecab_parse_lattice(d->tagger, lattice)) {
        for (int n = 0; n < tries && !chosen; ++n) {
            // The parse itself yields the first analysis, so the step to the next one starts with
            // the second round.
            if (n > 0 && !mecab_lattice_next(lattice))
                break;
            std::vector<Token> tokens;
            QString spelled;
            bool whole = true;
            for (const mecab_node_t *node = mecab_lattice_get_bos_node(lattice); node; node = node->next) {
                if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                    continue;
                const std::optional<Token> t = tokenOf(node);
                if (!t || !t->known) {
                    whole = false;
                    break;
                }
                tokens.push_back(*t);
                spelled += t->reading;
            }
            // One unusable part rules out the whole analysis. With a wanted reading the next
            // analysis may still fit; without one there is no second try.
            if (!whole) {
                if (wanted.isEmpty())
                    break;
                continue;
            }
            if (wanted.isEmpty() || spelled == wanted) {
                chosen = tokens;
                // No reading was given, so the dictionary's own is reported, and its morae are
                // what the sum below is checked against.
                if (wanted.isEmpty()) {
                    result.reading = toHiragana(spelled);
                    result.morae = int(splitMorae(result.reading).size());
                }
            }
        }
    }
    mecab_lattice_destroy(lattice);
    if (!chosen || chosen->empty())
        return result;
    std::vector<AccentPart> parts;
    int morae = 0;
    for (const Token &t : *chosen) {
        parts.push_back(t.part);
        morae += t.part.morae;
    }
    // Two parts of 2 and 3 morae need a reading of 5; with any other length the type would count
    // along a different word, so none is given.
    const std::optional<int> type = combineAccent(parts);
    // The type counts the morae of the pronunciation, which the reading spells one for one.
    if (type && morae == result.morae)
        result.type = type;
    return result;
}

} // namespace wf
