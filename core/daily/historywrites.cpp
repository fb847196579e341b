#include "core/daily/historywrites.h"
#include "core/base/errors.h"
#include "core/daily/memoryview.h"

#include <QDateTime>
#include <QDir>
#include <memory>

namespace wf {
namespace {

const QString ReviewKind = QStringLiteral("review");
const QString RunKind = QStringLiteral("run");
const QString TakeBackKind = QStringLiteral("review-taken-back");
const QString ShadowingKind = QStringLiteral("shadowing");

// A try that meets a lock gives way at once: the queue tries again shortly.
constexpr int WorkerBusyTimeoutMs = 100;

std::optional<Review> reviewFromJson(const QJsonObject &o, QString *why)
{
    Review r;
    r.course = o.value(QStringLiteral("course")).toString();
    r.word = o.value(QStringLiteral("word")).toString();
    const QJsonValue at = o.value(QStringLiteral("at"));
    const QJsonValue rating = o.value(QStringLiteral("rating"));
    const double seconds = at.toDouble(-1);
    const double grade = rating.toDouble(0);
    // Whole seconds from 1970 to the end of year 9999; a rating 1 to 4. Compared as doubles first,
    // so that no value out of range is ever converted.
    if (r.course.isEmpty() || r.word.isEmpty() || !at.isDouble() || !(seconds >= 0 && seconds <= 253402300799.0)
        || seconds != double(qint64(seconds)) || !rating.isDouble() || !(grade >= 1 && grade <= 4)
        || grade != double(int(grade))) {
        fail(why, QStringLiteral("复习记录无效"));
        return std::nullopt;
    }
    r.reviewedAt = qint64(seconds);
    r.rating = Rating(int(grade));
    return r;
}

class HistoryApplier : public HistoryWriteApplier
{
public:
    explicit HistoryApplier(QString path)
        : m_path(std::move(path))
    {
        reopen();
    }

    WriteOutcome apply(const HistoryWrite &write, QString *reason, QString *note) override
    {
        QString setAside, carried;
        bool stored = false;
        HistoryFile::Failure failure = HistoryFile::Failure::Other;
        if (write.kind == ReviewKind) {
            const std::optional<Review> review = reviewFromJson(write.data, reason);
            if (!review)
                return WriteOutcome::Failed;
            stored = m_log->add({*review}, reason, &setAside, write.once);
            failure = m_log->lastFailure();
            carried = m_log->file().carriedNote();
        } else if (write.kind == TakeBackKind) {
            const std::optional<Review> review = reviewFromJson(write.data, reason);
            if (!review)
                return WriteOutcome::Failed;
            stored = m_log->takeBack(*review, reason);
            failure = stored ? HistoryFile::Failure::Other : m_log->file().lastFailure();
        } else if (write.kind == RunKind) {
            std::optional<HistoryRun> run = runFromJson(write.data, reason);
            if (!run)
                return WriteOutcome::Failed;
            stored = m_store->append(&*run, reason, &setAside, write.once);
            failure = m_store->lastFailure();
            carried = m_store->file().carriedNote();
        } else if (write.kind == ShadowingKind) {
            const std::optional<ShadowingAttempt> attempt = attemptFromJson(write.data, reason);
            if (!attempt)
                return WriteOutcome::Failed;
            stored = m_attempts->append(*attempt, reason, &setAside, write.once);
            failure = m_attempts->lastFailure();
            carried = m_attempts->file().carriedNote();
        } else {
            *reason = QStringLiteral("写入“%1”无法识别").arg(write.kind);
            return WriteOutcome::Failed;
        }
        if (!setAside.isEmpty()) {
            // The other connection still has the moved file open: both start afresh on the new one.
            reopen();
            *note = QStringLiteral("练习历史已损坏，原文件已改名为 %1 留存，新的练习历史从这里开始。%2")
                        .arg(QDir::toNativeSeparators(setAside), carried);
        }
        if (stored)
            return WriteOutcome::Stored;
        switch (failure) {
        case HistoryFile::Failure::Locked:
            return WriteOutcome::Busy;
        case HistoryFile::Failure::NoRoom:
            return WriteOutcome::NoRoom;
        default:
            return WriteOutcome::Failed;
        }
    }

private:
    void reopen()
    {
        m_log.reset();
        m_store.reset();
        m_attempts.reset();
        m_log = std::make_unique<MemoryView>(m_path, WorkerBusyTimeoutMs);
        m_store = std::make_unique<HistoryStore>(m_path, WorkerBusyTimeoutMs);
        m_attempts = std::make_unique<ShadowingAttempts>(m_path, WorkerBusyTimeoutMs);
    }

    QString m_path;
    std::unique_ptr<MemoryView> m_log;
    std::unique_ptr<HistoryStore> m_store;
    std::unique_ptr<ShadowingAttempts> m_attempts;
};

} // namespace

HistoryWrite reviewWrite(const Review &review)
{
    return {ReviewKind, QJsonObject{{QStringLiteral("course"), review.course},
                                    {QStringLiteral("word"), review.word},
                                    {QStringLiteral("at"), double(review.reviewedAt)},
                                    {QStringLiteral("rating"), int(review.rating)}}};
}

HistoryWrite runWrite(const HistoryRun &run)
{
    return {RunKind, runToJson(run)};
}

HistoryWrite reviewTakeBackWrite(const Review &review)
{
    HistoryWrite write = reviewWrite(review);
    write.kind = TakeBackKind;
    return write;
}

HistoryWrite shadowingWrite(const ShadowingAttempt &attempt)
{
    return {ShadowingKind, attemptToJson(attempt)};
}

QByteArray writesAsCsv(const QList<WriteItem> &writes)
{
    QString text = csvLine({QStringLiteral("类型"), QStringLiteral("课程或文件"), QStringLiteral("单词或记录"),
                            QStringLiteral("时间(UTC)"), QStringLiteral("内容")});
    for (const WriteItem &item : writes) {
        if (const auto *a = std::get_if<AnswerWrite>(&item)) {
            QStringList values;
            for (const auto &v : a->values)
                values << v.first + QLatin1Char('=') + v.second;
            text += csvLine({QStringLiteral("答案"), QDir::toNativeSeparators(a->file) + QLatin1Char(':') + a->table,
                             a->rowId >= 0 ? QStringLiteral("记录 %1").arg(a->rowId) : QStringLiteral("题组 %1").arg(a->setId),
                             QString(), values.join(QStringLiteral("; "))});
            continue;
        }
        const auto &h = std::get<HistoryWrite>(item);
        if (h.kind == ReviewKind || h.kind == TakeBackKind) {
            if (const std::optional<Review> r = reviewFromJson(h.data, nullptr))
                text += csvLine({h.kind == ReviewKind ? QStringLiteral("复习") : QStringLiteral("撤销复习"), r->course, r->word,
                                 QDateTime::fromSecsSinceEpoch(r->reviewedAt, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 QStringLiteral("评分 %1").arg(int(r->rating))});
        } else if (h.kind == ShadowingKind) {
            if (const std::optional<ShadowingAttempt> a = attemptFromJson(h.data, nullptr))
                text += csvLine({QStringLiteral("跟读录音"), a->course, a->word,
                                 QDateTime::fromSecsSinceEpoch(a->attemptedAt, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 (a->figure ? QStringLiteral("相似度 %1").arg(*a->figure) : QStringLiteral("无相似度"))
                                     + QStringLiteral("；录音 ") + a->recording});
        } else if (h.kind == RunKind) {
            if (const std::optional<HistoryRun> run = runFromJson(h.data, nullptr)) {
                const QString at = run->finished.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                text += csvLine({QStringLiteral("成绩"), run->courseName + QStringLiteral("（") + run->courseKey + QStringLiteral("）"),
                                 run->kindTitle(), at,
                                 QStringLiteral("得分 %1，正确 %2，错误 %3，未做 %4")
                                     .arg(run->score).arg(run->right).arg(run->wrong).arg(run->unanswered)});
                for (const HistoryAnswer &a : run->answers)
                    text += csvLine({QStringLiteral("成绩的答案"), run->courseKey, a.prompt, at,
                                     QStringLiteral("正确答案 %1；您的答案 %2；%3").arg(a.rightAnswer, a.given, a.verdict)});
            }
        }
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

HistoryWriteKinds historyWriteKinds(const QString &historyPath)
{
    HistoryWriteKinds kinds;
    kinds.check = [](const HistoryWrite &write, QString *why) {
        if (write.kind == ReviewKind || write.kind == TakeBackKind)
            return reviewFromJson(write.data, why).has_value();
        if (write.kind == RunKind)
            return runFromJson(write.data, why).has_value();
        if (write.kind == ShadowingKind)
            return attemptFromJson(write.data, why).has_value();
        return fail(why, QStringLiteral("写入“%1”无法识别").arg(write.kind));
    };
    kinds.makeApplier = [historyPath]() -> std::unique_ptr<HistoryWriteApplier> {
        return std::make_unique<HistoryApplier>(historyPath);
    };
    return kinds;
}

} // namespace wf
