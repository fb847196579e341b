/*
 * Runs the pitch helper as a child process and turns its answers into signals. analyse() numbers a
 * request, starts the helper if it is not running and writes one line of JSON to it; readAnswers()
 * takes the lines that come back. m_waiting holds the numbers sent and not yet answered, oldest
 * first, so that they can be failed when the process ends or is replaced.
 */
#include "core/shadowing/pitchanalyser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace wf {

QString pitchHelperProgram()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {here + QStringLiteral("/wordfern-pitch"), here + QStringLiteral("/../libexec/wordfern/wordfern-pitch")}) {
        // The place beside the program is tried first. The canonical path is free of ".." and
        // symbolic links.
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

PitchAnalyser::PitchAnalyser(QString program, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
{
    qRegisterMetaType<wf::ShadowingAnalysis>();
}

PitchAnalyser::~PitchAnalyser()
{
    if (m_process) {
        // Disconnected first, since waiting can deliver finished() and helperEnded() would then
        // emit from an object being destroyed. Requests still waiting get no signal.
        m_process->disconnect(this);
        m_process->closeWriteChannel(); // the helper ends at the end of its input
        if (!m_process->waitForFinished(1000))
            m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void PitchAnalyser::setProgram(const QString &program)
{
    if (m_process) {
        // Otherwise the wait below could run helperEnded(), which sets m_process to null and fails
        // the requests with its own message.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
        delete m_process;
        m_process = nullptr;
    }
    for (const quint64 id : std::exchange(m_waiting, {}))
        emit failed(id, QStringLiteral("音调分析程序已更换，这次没有相似度。"));
    m_program = program;
}

// Blocks the caller for up to five seconds while the helper starts. error must not be null.
bool PitchAnalyser::ensureRunning(QString *error)
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        return true;
    if (m_program.isEmpty()) {
        *error = QStringLiteral("找不到音调分析程序 wordfern-pitch，无法显示音调和相似度。");
        return false;
    }
    delete m_process;
    m_process = new QProcess(this);
    // Keeps the helper's error output out of the lines that are parsed as answers.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PitchAnalyser::readAnswers);
    connect(m_process, &QProcess::finished, this, &PitchAnalyser::helperEnded);
    m_process->start(m_program, {QStringLiteral("--serve")});
    if (!m_process->waitForStarted(5000)) {
        *error = QStringLiteral("无法启动音调分析程序 %1：%2").arg(QDir::toNativeSeparators(m_program), m_process->errorString());
        m_process->deleteLater();
        m_process = nullptr;
        return false;
    }
    return true;
}

quint64 PitchAnalyser::analyse(const QString &recording, double from, double to, const QString &attempt,
                               const QString &word, const QString &reading)
{
    const quint64 id = m_next++;
    QString error;
    if (!ensureRunning(&error)) {
        // Said after the caller has the number.
        QTimer::singleShot(0, this, [this, id, error] { emit failed(id, error); });
        return id;
    }
    // The number travels as a double, which holds whole numbers exactly up to 2^53.
    QJsonObject request{{QStringLiteral("id"), double(id)},
                        {QStringLiteral("model"), recording},
                        {QStringLiteral("from"), from},
                        {QStringLiteral("to"), to}};
    if (!attempt.isEmpty())
        request.insert(QStringLiteral("attempt"), attempt);
    if (!word.isEmpty()) {
        request.insert(QStringLiteral("word"), word);
        request.insert(QStringLiteral("reading"), reading);
    }
    m_waiting.push_back(id);
    // Compact JSON contains no line break, so the '\n' marks the end of the request.
    m_process->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    return id;
}

void PitchAnalyser::readAnswers()
{
    // m_process is tested on each turn because a slot of the signals below may call setProgram(),
    // which sets it to null. An incomplete line stays buffered until the rest arrives.
    while (m_process && m_process->canReadLine()) {
        const QJsonObject answer = QJsonDocument::fromJson(m_process->readLine()).object();
        // A line that is no JSON object gives 0, a number no request has because m_next starts at
        // 1; m_waiting then stays as it is.
        const quint64 id = quint64(answer.value(QStringLiteral("id")).toDouble());
        while (!m_waiting.empty() && m_waiting.front() < id) // answered out of order: never; said lost
            m_waiting.pop_front();
        if (!m_waiting.empty() && m_waiting.front() == id)
            m_waiting.pop_front();
        if (answer.contains(QStringLiteral("error"))) {
            emit failed(id, answer.value(QStringLiteral("error")).toString());
            continue;
        }
        QString why;
        const std::optional<ShadowingAnalysis> analysis = analysisFromJson(answer, &why);
        if (analysis)
            emit analysed(id, *analysis);
        else
            emit failed(id, why);
    }
}

void PitchAnalyser::helperEnded()
{
    readAnswers(); // what it said before it ended
    // The queue and m_process are reset before the signals go out, so a slot that calls analyse()
    // at once starts a new helper and its request is not among the lost ones.
    const std::deque<quint64> lost = std::exchange(m_waiting, {});
    if (m_process)
        m_process->deleteLater();
    m_process = nullptr;
    for (const quint64 id : lost)
        emit failed(id, QStringLiteral("音调分析程序意外结束，这次没有相似度。"));
}

} // namespace wf
