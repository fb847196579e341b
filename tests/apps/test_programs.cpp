// The two real programs, started as a learner starts them, on a copy of the demo data tree with the
// real libmpv player (silent output): each gets as far as a filled word list or a word being read.
#include "../trainer/windowfixture.h"

#include <QProcess>
#include <QtTest>

class TestPrograms : public QObject
{
    Q_OBJECT
private slots:
    void startsOnTheDemoTree_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("readyVariable");
        QTest::newRow("wordfern --main") << "wordfern" << QStringList{"--main"} << "WORDFERN_BENCH_READY";
        QTest::newRow("pebbledrill") << "pebbledrill" << QStringList{} << "PEBBLEDRILL_BENCH_READY";
    }
    void startsOnTheDemoTree()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        wf::testing::DemoTree demo;
        QVERIFY(demo.ok);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("WORDFERN_AO"), QStringLiteral("null"));
        env.insert(readyVariable, QStringLiteral("1"));
        env.remove(QStringLiteral("WORDFERN_DATA"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(WF_BIN_DIR "/") + program,
                      arguments + QStringList{QStringLiteral("--data"), demo.dir.path()});
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));

        QByteArray out;
        QDeadlineTimer deadline(60000);
        while (!out.contains("ready") && process.state() == QProcess::Running && !deadline.hasExpired()) {
            process.waitForReadyRead(500);
            out += process.readAllStandardOutput();
        }
        const QByteArray err = process.readAllStandardError();
        process.kill();
        process.waitForFinished();
        QVERIFY2(out.contains("ready"), (out + err).constData());
        // Nothing was written into the tree but the database journal: no settings file appears.
        QVERIFY(!QFileInfo::exists(demo.dir.path() + QStringLiteral("/setting/system.ini")));
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
