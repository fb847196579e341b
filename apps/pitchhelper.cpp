// wordfern-pitch: the pitch and accent modes of the wordfern command line, in a program of their own
// so that neither program links the pitch tracker or the accent dictionary.
//   wordfern-pitch --accent                          lines "word<TAB>reading" in, "word<TAB>reading<TAB>type<TAB>morae" out
//   wordfern-pitch --pitch FILE [--from S] [--to S]  "seconds<TAB>Hz" every 10 ms, 0 where unvoiced
//   wordfern-pitch --compare MODEL ATTEMPT          the pitch-pattern similarity, 0 to 100
//   wordfern-pitch --serve                          shadowing for the trainer: one request a line on
//                                                   stdin, one answer a line on stdout (below)
#include "core/maker/audiodecoder.h"
#include "core/pitch/accentdictionary.h"
#include "core/pitch/pitchtracker.h"
#include "core/pitch/similarity.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <cstdio>

namespace {

int usage(const QString &why)
{
    QTextStream(stderr) << why << "\nUsage: wordfern --accent | --pitch FILE [--from S] [--to S] | --compare MODEL ATTEMPT\n";
    return 2;
}

int accent()
{
    const wf::AccentDictionary dictionary;
    if (!dictionary.available()) {
        QTextStream(stderr) << dictionary.error() << "\n";
        return 1;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    QTextStream out(stdout);
    while (!in.atEnd()) {
        QString line = QString::fromUtf8(in.readLine());
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        const QStringList fields = line.split(u'\t');
        const QString word = fields.value(0).trimmed();
        if (word.isEmpty())
            continue;
        const wf::WordAccent a = dictionary.lookup(word, fields.value(1));
        out << word << '\t' << a.reading << '\t' << (a.type ? QString::number(*a.type) : QString()) << '\t'
            << (a.reading.isEmpty() ? QString() : QString::number(a.morae)) << '\n';
        out.flush(); // a script may feed one line and wait for its answer
    }
    return 0;
}

int pitch(const QStringList &args)
{
    if (args.size() < 2)
        return usage(QStringLiteral("--pitch needs a recording"));
    wf::PitchSettings settings;
    for (qsizetype i = 2; i < args.size(); i += 2) {
        bool ok = false;
        const double value = args.value(i + 1).toDouble(&ok);
        if (!ok || value < 0)
            return usage(args[i] + QStringLiteral(" needs seconds, such as 1.5"));
        if (args[i] == QLatin1String("--from"))
            settings.from = value;
        else if (args[i] == QLatin1String("--to"))
            settings.to = value;
        else
            return usage(QStringLiteral("Unknown argument ") + args[i]);
    }
    if (settings.to >= 0 && settings.to < settings.from)
        return usage(QStringLiteral("--to is before --from"));
    wf::Pcm pcm;
    QString error;
    if (!wf::decodeAudio(args[1], 16000, &pcm, {}, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    const wf::PitchTrack track = wf::trackPitch(pcm, settings);
    // Figures with a decimal point whatever the locale.
    QTextStream out(stdout);
    for (std::size_t i = 0; i < track.hz.size(); ++i)
        out << QString::number(track.start + double(i) * wf::PitchTrack::step, 'f', 2) << '\t'
            << QString::number(double(track.hz[i]), 'f', 1) << '\n';
    return 0;
}

// The analysis with the accent of the request's word, when it asks and the dictionary knows it.
wf::ShadowingAnalysis withAccent(wf::ShadowingAnalysis analysis, const QJsonObject &request,
                                 std::unique_ptr<wf::AccentDictionary> *dictionary)
{
    const QString word = request.value(QStringLiteral("word")).toString();
    if (word.isEmpty())
        return analysis;
    if (!*dictionary)
        *dictionary = std::make_unique<wf::AccentDictionary>();
    if (!(*dictionary)->available())
        return analysis;
    const wf::WordAccent accent = (*dictionary)->lookup(word, request.value(QStringLiteral("reading")).toString());
    analysis.accentType = accent.type;
    analysis.accentReading = accent.reading;
    return analysis;
}

// The trainer's shadowing: each request is a JSON object on a line, {"id": N, "model": FILE,
// "from": S, "to": S} and optionally "attempt": FILE, and "word" with its "reading" for the word's
// accent (the dictionary is opened with the first such request); each answer one line, the analysis
// (core/shadowing) with the request's id, or {"id": N, "error": TEXT}. The last recording decoded
// is kept, so the clips of one lesson recording are cut from it without decoding it again.
int serve()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    QTextStream out(stdout);
    QString keptPath;
    wf::Pcm kept;
    std::unique_ptr<wf::AccentDictionary> dictionary;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        QJsonObject answer;
        const QString model = request.value(QStringLiteral("model")).toString();
        const QString attemptFile = request.value(QStringLiteral("attempt")).toString();
        const double from = std::max(0.0, request.value(QStringLiteral("from")).toDouble());
        const double to = request.value(QStringLiteral("to")).toDouble(-1);
        QString error;
        if (model != keptPath) {
            keptPath.clear();
            kept = {};
            if (wf::decodeAudio(model, 16000, &kept, {}, &error))
                keptPath = model;
        }
        wf::Pcm attempt;
        if (error.isEmpty() && !attemptFile.isEmpty())
            wf::decodeAudio(attemptFile, 16000, &attempt, {}, &error);
        if (error.isEmpty()) {
            const std::size_t begin = std::min(kept.samples.size(), std::size_t(from * 16000));
            const std::size_t end = to < 0 ? kept.samples.size()
                                            : std::clamp(std::size_t(to * 16000), begin, kept.samples.size());
            wf::Pcm clip{16000, std::vector<float>(kept.samples.begin() + long(begin), kept.samples.begin() + long(end))};
            if (clip.seconds() > wf::longestClip || attempt.seconds() > wf::longestClip)
                error = QStringLiteral("录音超过 %1 秒，无法比较").arg(wf::longestClip);
            else
                answer = wf::analysisToJson(withAccent(wf::analyseShadowing(clip, attemptFile.isEmpty() ? nullptr : &attempt),
                                                       request, &dictionary));
        }
        if (!error.isEmpty())
            answer.insert(QStringLiteral("error"), error);
        answer.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
        out << QJsonDocument(answer).toJson(QJsonDocument::Compact) << '\n';
        out.flush();
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("--accent") && args.size() == 1)
        return accent();
    if (mode == QLatin1String("--pitch"))
        return pitch(args);
    if (mode == QLatin1String("--serve") && args.size() == 1)
        return serve();
    if (mode == QLatin1String("--compare")) {
        if (args.size() != 3)
            return usage(QStringLiteral("--compare needs two recordings: the model and the attempt"));
        QString error;
        const std::optional<int> figure = wf::pitchSimilarity(args[1], args[2], &error);
        if (!figure) {
            QTextStream(stderr) << error << "\n";
            return 1;
        }
        std::printf("%d\n", *figure);
        return 0;
    }
    return usage(QStringLiteral("Unknown mode"));
}
