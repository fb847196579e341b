#pragma once
#include <QObject>
#include <QProcess>
#include <QString>
#include <deque>

#include "core/shadowing/shadowing.h"

namespace wf {

// The pitch helper wordfern-pitch: beside the running program, or in ../libexec/wordfern/; empty
// when it is in neither place.
QString pitchHelperProgram();

// Shadowing's analyses by the pitch helper (wordfern-pitch --serve), so that the programs never
// load the pitch tracker themselves. The helper is started with the first request and kept for the
// next (it keeps the last recording decoded, so the clips of one lesson come at once); requests are
// answered in order. A helper that is missing, cannot start or ends fails the requests waiting on
// it, and the next request starts it again.
class PitchAnalyser : public QObject
{
    Q_OBJECT
public:
    explicit PitchAnalyser(QString program = pitchHelperProgram(), QObject *parent = nullptr);
    ~PitchAnalyser() override;

    // The model clip (seconds `from` to `to` of `recording`) drawn; with `attempt`, the attempt
    // compared with it; with `word` (and its reading, if known), the word's accent as the accent
    // dictionary proposes it. Returns the request's number, which analysed() or failed() carries.
    // Another helper program from the next request on (a running helper is ended).
    void setProgram(const QString &program);

    quint64 analyse(const QString &recording, double from, double to, const QString &attempt = {},
                    const QString &word = {}, const QString &reading = {});

signals:
    void analysed(quint64 request, const wf::ShadowingAnalysis &analysis);
    void failed(quint64 request, const QString &message);

private:
    bool ensureRunning(QString *error);
    void readAnswers();
    void helperEnded();

    QString m_program;
    QProcess *m_process = nullptr;
    std::deque<quint64> m_waiting;
    quint64 m_next = 1;
};

} // namespace wf

Q_DECLARE_METATYPE(wf::ShadowingAnalysis)
