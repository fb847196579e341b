#pragma once
// A small data tree for the exercise tests: a practice database with question sets and a word
// database with word sets, as SQLite files in a temporary folder.
#include "support/sqlfile.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace wf::testing {

struct Question
{
    QString idd, timu, a, b, c, d, xuanxiang, start, end, sound;
    QString daan() const
    {
        const int i = QStringLiteral("abcd").indexOf(xuanxiang);
        return i == 0 ? a : i == 1 ? b : i == 2 ? c : i == 3 ? d : QString();
    }
};

struct Word
{
    QString idd, timu, fy, daan, start, end, sound;
};

// n questions "1".."n": right letter cycling a, b, c, d; clip marks i to i + 1 in "lesson".
inline QList<Question> makeQuestions(int n)
{
    QList<Question> qs;
    for (int i = 1; i <= n; ++i) {
        const QString s = QString::number(i);
        qs.append({s, "题" + s, "甲" + s, "乙" + s, "丙" + s, "丁" + s, QString(QChar(u'a' + (i - 1) % 4)),
                   s, QString::number(i + 1), "lesson"});
    }
    return qs;
}

// Runs SQL on a database file; a failure fails the test.
inline void runSql(const QString &file, const QStringList &statements, const QList<QVariantList> &params = {})
{
    QString error;
    QVERIFY2(execSql(file, statements, params, &error), qPrintable(error));
}

class ExerciseTree
{
public:
    ExerciseTree()
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("pic/lianxi/score"));
        QDir(dir.path()).mkpath(QStringLiteral("music"));
        runSql(practiceDb(), {QStringLiteral("CREATE TABLE lianxi (id TEXT, idd TEXT, timu TEXT, a TEXT, b TEXT, c TEXT, d TEXT, "
                                              "xuanxiang TEXT, daan TEXT, start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)")});
        runSql(wordDb(), {QStringLiteral("CREATE TABLE study (id TEXT, idd TEXT, jp TEXT, fy TEXT, cn TEXT, timu TEXT, daan TEXT, "
                                          "start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)"),
                           QStringLiteral("CREATE TABLE kecheng (id TEXT, kecheng TEXT, kb TEXT, time TEXT)")});
    }

    QString root() const { return dir.path(); }
    QString practiceDb() const { return dir.filePath(QStringLiteral("data/lianxi.mdb")); }
    QString wordDb() const { return dir.filePath(QStringLiteral("pic/lianxi/dc.bmp")); }

    void addQuestions(const QString &setId, const QList<Question> &qs)
    {
        QStringList sql;
        QList<QVariantList> params;
        for (const Question &q : qs) {
            sql << QStringLiteral("INSERT INTO lianxi VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            params << QVariantList{setId, q.idd, q.timu, q.a, q.b, q.c, q.d, q.xuanxiang, q.daan(),
                                   q.start, q.end, q.sound, QStringLiteral("您未做此题"), QStringLiteral("?")};
        }
        runSql(practiceDb(), sql, params);
    }

    void addWords(const QString &setId, const QList<Word> &ws)
    {
        QStringList sql;
        QList<QVariantList> params;
        for (const Word &w : ws) {
            sql << QStringLiteral("INSERT INTO study VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
            params << QVariantList{setId, w.idd, w.daan, w.fy, w.timu, w.timu, w.daan, w.start, w.end,
                                   w.sound, QStringLiteral("您未做此题"), QStringLiteral("?")};
        }
        runSql(wordDb(), sql, params);
    }

    QTemporaryDir dir;
};

} // namespace wf::testing
