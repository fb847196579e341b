#include "questionsets.h"

#include <random>

namespace demo {
namespace {

quint32 seedFor(const QString &text)
{
    quint32 h = 2166136261u; // FNV-1a over the UTF-8 bytes
    for (char c : text.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace

QStringList directionWords()
{
    return {QStringLiteral("中选日"), QStringLiteral("日选中"), QStringLiteral("音选中")};
}

QString listeningPrompt()
{
    return QStringLiteral("请听录音，选择听到的单词");
}

QList<Question> buildQuestions(const Course &course, const QString &directionWord)
{
    const bool chooseMeaning = directionWord == QStringLiteral("日选中");
    const auto optionText = [&](const Entry &e) { return chooseMeaning ? e.cn : e.jp; };
    // std::mt19937 gives the same numbers everywhere; the distributions of <random> do not, so
    // numbers are reduced by hand.
    std::mt19937 rng(seedFor(course.key + directionWord));

    QList<Question> questions;
    for (qsizetype i = 0; i < course.words.size(); ++i) {
        const Entry &word = course.words[i];
        QList<qsizetype> others;
        for (qsizetype j = 0; j < course.words.size(); ++j)
            if (j != i)
                others << j;
        for (qsizetype k = others.size() - 1; k > 0; --k) // Fisher-Yates
            others.swapItemsAt(k, qsizetype(rng() % quint32(k + 1)));

        Question q;
        q.idd = QString::number(i + 1);
        q.timu = directionWord == QStringLiteral("中选日") ? word.cn
            : chooseMeaning                               ? word.jp
                                                          : listeningPrompt();
        q.daan = optionText(word);
        const int right = int(rng() % 4u);
        q.xuanxiang = QString(QLatin1Char(char('a' + right)));
        q.word = &word;
        for (int slot = 0, next = 0; slot < 4; ++slot)
            q.options[slot] = slot == right ? q.daan : optionText(course.words[others[next++]]);
        questions << q;
    }
    return questions;
}

} // namespace demo
