// The course maker window: keys and drags move marks by one undo step each, rows are split, merged,
// inserted and deleted with undo and redo, a proposed reading stays marked until confirmed, Space
// plays the row's clip with its exact marks, loading runs on the worker with the waveform coming in,
// a bad file is said, saving writes a course the course dialog then lists, a failed save keeps the
// draft, and closing with unsaved changes asks.
#include "support/shot.h"
#include "support/sqlfile.h"
#include "support/wavfile.h"
#include "support/windowrig.h"
#include "course/coursedialog.h"
#include "core/maker/coursepipeline.h"
#include "core/maker/coursewriter.h"
#include "maker/makerentry.h"
#include "maker/makerlibrary.h"
#include "maker/draftdocument.h"
#include "maker/drafttablemodel.h"
#include "ui/skin/skincolours.h"
#include "maker/makerloader.h"
#include "maker/makerwindow.h"
#include "maker/waveformview.h"
#include "core/accent/accenthelper.h"
#include "ui/widgets/accentmarks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWindow>
#include <cmath>

using namespace wf;
using namespace wf::testing;

namespace {

constexpr int Rate = 16000;

// A minute of faint noise with a tone at 1-2 s, 3-4 s and 5-6 s.
Pcm threeTones()
{
    Pcm pcm;
    pcm.rate = Rate;
    pcm.samples.resize(size_t(Rate) * 60);
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        const double t = double(i) / Rate;
        const bool tone = (t >= 1 && t < 2) || (t >= 3 && t < 4) || (t >= 5 && t < 6);
        pcm.samples[i] = tone ? float(0.5 * std::sin(2 * M_PI * 440 * t)) : float(((i * 7919) % 100) / 10000.0 - 0.005);
    }
    return pcm;
}

DraftRow row(const char *jp, const char *fy, const char *cn, double start, double end)
{
    DraftRow r;
    r.jp = QString::fromUtf8(jp);
    r.fy = QString::fromUtf8(fy);
    r.cn = QString::fromUtf8(cn);
    r.start = start;
    r.end = end;
    return r;
}

CourseDraft threeWords(const QString &recording)
{
    CourseDraft d;
    d.name = QStringLiteral("动物");
    d.key = QStringLiteral("dongwu");
    d.recording = recording;
    d.rows = {row("猫", "ねこ", "猫", 1, 2), row("犬", "いぬ", "狗", 3, 4), row("鳥", "とり", "鸟", 5, 6)};
    return d;
}

QString marks(const DraftDocument &doc)
{
    QStringList out;
    for (const DraftRow &r : doc.rows())
        out << QStringLiteral("%1-%2").arg(r.start).arg(r.end);
    return out.join(QLatin1Char(' '));
}

// Answers the next message box with the button of that text.
void answerMessageBox(const QString &buttonText)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, buttonText, ticks = 0]() mutable {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (++ticks > 500) {
            poll->deleteLater();
            return;
        }
        if (!box)
            return;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == buttonText) {
                poll->stop();
                poll->deleteLater();
                b->click();
                return;
            }
    });
    poll->start();
}

// The tones of threeTones() as a file.
bool writeTonesWav(const QString &path)
{
    return writeWav(path, 60, {{1, 2}, {3, 4}, {5, 6}}, Rate);
}

} // namespace

class TestMakerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareWindowTests();
        useMaker(&linkedMakerEntry()); // linked in, instead of the program's module
    }

    void init()
    {
        m_rig = std::make_unique<TrainerRig>();
        QVERIFY2(m_rig->tree.ok, "the demo data tree is built next to the tests");
        QVERIFY(m_files.isValid());
        m_rig->main->openMaker();
        m_maker = qobject_cast<MakerWindow *>(m_rig->main->maker());
        QVERIFY(m_maker);
        QVERIFY(QTest::qWaitForWindowExposed(m_maker));
        m_recording = m_files.filePath(QStringLiteral("animals.wav"));
        m_maker->openDraft(threeWords(m_recording), threeTones());
        m_maker->selectRow(1);
        m_maker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_maker));
        m_maker->table()->setFocus();
    }


    void cleanup()
    {
        if (m_maker) {
            m_maker->document().markSaved();
            m_maker->close();
        }
        m_rig.reset();
    }

    // Ctrl+N opens the maker above the main window; the window fits a 1024 x 768 screen and no two
    // of its shown controls overlap or leave it.
    void opensFromTheMainWindowAndFits()
    {
        m_maker->close();
        QVERIFY(!m_maker->isVisible());
        QTest::keyClick(m_rig->main.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(m_maker->isVisible());
        QCOMPARE(m_maker->document().rowCount(), 0); // a closed maker starts afresh
        QCOMPARE(m_maker->waveform()->peakCount(), 0);
        QVERIFY(!m_maker->part<ButtonEx>("zhaocibtn")->isEnabled());
        QVERIFY(m_maker->note().startsWith(QStringLiteral("先打开")));
        QVERIFY(m_maker->width() <= 1024 && m_maker->height() <= 740);
        QVERIFY2(m_maker->skinProblem().isEmpty(), qPrintable(m_maker->skinProblem()));
        QList<QWidget *> shown;
        for (QWidget *w : m_maker->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible())
                continue;
            QVERIFY2(m_maker->rect().contains(w->geometry()), qPrintable(w->objectName()));
            shown << w;
        }
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                         qPrintable(shown[i]->objectName() + QStringLiteral(" / ") + shown[j]->objectName()));
        // Every button says what it does.
        for (ButtonEx *b : m_maker->findChildren<ButtonEx *>())
            QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        shot(m_maker, QStringLiteral("maker-empty"));
    }

    // Tab goes from the course's fields through the buttons to the waveform, the table, save and
    // close; a screen reader hears every control by its name and role.
    void tabOrderAndScreenReader()
    {
        QStringList order;
        m_maker->part<QLineEdit>("mingcheng")->setFocus();
        for (int i = 0; i < 20; ++i) {
            QWidget *f = m_maker->focusWidget();
            QVERIFY(f);
            order << f->objectName();
            press(Qt::Key_Tab);
        }
        QCOMPARE(order.mid(0, 4), (QStringList{"mingcheng", "daihao", "liebiao(1)", "luyinbtn"}));
        QVERIFY2(order.indexOf("boxing") < order.indexOf("hanglie"), qPrintable(order.join(' ')));
        QVERIFY2(order.indexOf("hanglie") < order.indexOf("baocunbtn"), qPrintable(order.join(' ')));
        QVERIFY2(order.indexOf("baocunbtn") + 1 == order.indexOf("guanbibtn"), qPrintable(order.join(' ')));

        QAccessibleInterface *play = QAccessible::queryAccessibleInterface(m_maker->part<ButtonEx>("bofangbtn"));
        QVERIFY(play);
        QCOMPARE(play->role(), QAccessible::Button);
        QCOMPARE(play->text(QAccessible::Name), QStringLiteral("播放"));
        QAccessibleInterface *wave = QAccessible::queryAccessibleInterface(m_maker->waveform());
        QCOMPARE(wave->text(QAccessible::Name), QStringLiteral("录音波形"));
    }

    void keysMoveMarksByTenMilliseconds_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("after");
        QTest::newRow("Right: start later") << int(Qt::Key_Right) << 0 << "1-2 3.01-4 5-6";
        QTest::newRow("Left: start earlier") << int(Qt::Key_Left) << 0 << "1-2 2.99-4 5-6";
        QTest::newRow("Shift+Right: end later") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << "1-2 3-4.01 5-6";
        QTest::newRow("Shift+Left: end earlier") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << "1-2 3-3.99 5-6";
    }
    void keysMoveMarksByTenMilliseconds()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, after);
        DraftDocument &doc = m_maker->document();
        const QString before = marks(doc);
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(marks(doc), after);
        QCOMPARE(doc.undoStack().count(), 1);
        QVERIFY(doc.modified());
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(marks(doc), before);
        QVERIFY(!doc.modified());
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(marks(doc), after);
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(marks(doc), after);
        // The same keys work with the waveform in focus.
        m_maker->waveform()->setFocus();
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(doc.undoStack().count(), 2);
    }

    // A mark cannot be pushed past its neighbour: the move stops there.
    void keysStopAtTheNeighbour()
    {
        DraftDocument &doc = m_maker->document();
        doc.moveMark(1, false, 2.005);
        QCOMPARE(marks(doc), QStringLiteral("1-2 2.005-4 5-6"));
        press(Qt::Key_Left);
        QCOMPARE(marks(doc), QStringLiteral("1-2 2-4 5-6"));
        press(Qt::Key_Left);
        QCOMPARE(doc.undoStack().count(), 2); // nothing moved, no step
    }

    void rowEditsUndoAndRedo_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("words");
        QTest::newRow("split") << "chaifenbtn" << "1-2 3-3.5 3.5-4 5-6" << "猫 犬  鳥";
        QTest::newRow("merge") << "hebingbtn" << "1-2 3-6" << "猫 犬鳥";
        QTest::newRow("insert") << "charubtn" << "1-2 3-4 4-5 5-6" << "猫 犬  鳥";
        QTest::newRow("delete") << "shanchubtn" << "1-2 5-6" << "猫 鳥";
    }
    void rowEditsUndoAndRedo()
    {
        QFETCH(QString, button);
        QFETCH(QString, after);
        QFETCH(QString, words);
        DraftDocument &doc = m_maker->document();
        const QString before = marks(doc);
        click(m_maker->part<ButtonEx>(button));
        QCOMPARE(marks(doc), after);
        QStringList jp;
        for (const DraftRow &r : doc.rows())
            jp << r.jp;
        QCOMPARE(jp.join(QLatin1Char(' ')), words);
        QCOMPARE(m_maker->table()->model()->rowCount(), int(doc.rows().size()));
        click(m_maker->part<ButtonEx>("chexiaobtn"));
        QCOMPARE(marks(doc), before);
        QVERIFY(!doc.modified());
        click(m_maker->part<ButtonEx>("chongzuobtn"));
        QCOMPARE(marks(doc), after);
    }

    void deleteKeyDeletesAndEnterGoesOn()
    {
        DraftDocument &doc = m_maker->document();
        press(Qt::Key_Return);
        QCOMPARE(m_maker->selectedRow(), 2);
        press(Qt::Key_Delete);
        QCOMPARE(marks(doc), QStringLiteral("1-2 3-4"));
        QCOMPARE(m_maker->selectedRow(), 1);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(doc.rowCount(), 3);
    }

    // Split at the point clicked on the waveform when it lies inside the row.
    void splitAtTheClickedPoint()
    {
        WaveformView *wave = m_maker->waveform();
        wave->zoomBy(0.1, 3.0);
        const int x = wave->xOf(3.3);
        QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(x, wave->waveRect().center().y()));
        QCOMPARE(m_maker->selectedRow(), 1);
        click(m_maker->part<ButtonEx>("chaifenbtn"));
        const std::vector<DraftRow> &rows = m_maker->document().rows();
        QCOMPARE(rows.size(), size_t(4));
        QVERIFY2(std::abs(rows[1].end - 3.3) < wave->secondsPerPixel() + 0.001, qPrintable(QString::number(rows[1].end)));
    }

    // A drag moves the mark on screen as the pointer goes and makes one undo step on release.
    void dragOnTheWaveformMovesAMark()
    {
        WaveformView *wave = m_maker->waveform();
        DraftDocument &doc = m_maker->document();
        const int y = wave->waveRect().center().y();
        const int from = wave->xOf(3.0);
        const int to = wave->xOf(2.5);
        QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(from, y));
        for (int x = from; x >= to; x -= 4) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), wave->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(wave, &move);
        }
        QMouseEvent move(QEvent::MouseMove, QPointF(to, y), wave->mapToGlobal(QPointF(to, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wave, &move);
        QCOMPARE(doc.rows()[1].start, 3.0); // not yet in the draft
        QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(to, y));
        QVERIFY2(std::abs(doc.rows()[1].start - wave->timeAt(to)) < 0.001, qPrintable(marks(doc)));
        QVERIFY(doc.rows()[1].start < 2.6);
        QCOMPARE(doc.undoStack().count(), 1);
        doc.undoStack().undo();
        QCOMPARE(doc.rows()[1].start, 3.0);
    }

    void wheelZoomsDownToTenMillisecondsAPixel()
    {
        WaveformView *wave = m_maker->waveform();
        QCOMPARE(wave->secondsPerPixel(), 0.0); // the whole recording
        QCOMPARE(wave->peakCount(), 60 * PeakBuilder::BinsPerSecond);
        for (int i = 0; i < 20; ++i) {
            QWheelEvent wheel(QPointF(100, 20), wave->mapToGlobal(QPointF(100, 20)), {}, QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(wave, &wheel);
        }
        QCOMPARE(wave->secondsPerPixel(), WaveformView::FinestSecondsPerPixel);
        press(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(wave->secondsPerPixel(), 2 * WaveformView::FinestSecondsPerPixel);
    }

    // Space plays the selected row's clip on the window's player with the marks to the millisecond.
    void spacePlaysTheRowsClip()
    {
        m_maker->document().moveMark(1, false, 3.25);
        m_maker->document().moveMark(1, true, 4.125);
        m_rig->player.calls.clear();
        press(Qt::Key_Space);
        QCOMPARE(m_rig->player.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("open ") + m_recording,
                                                   QStringLiteral("seek 3.25"), QStringLiteral("end 4.125"),
                                                   QStringLiteral("play")}));
        // A click on a row plays it too.
        m_rig->player.calls.clear();
        QTableView *table = m_maker->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
        QVERIFY(m_rig->player.calls.contains(QStringLiteral("seek 1")));
    }

    // A reading the dictionary proposed is shown as such until it is confirmed by a key or by typing.
    void proposedReadingIsConfirmed()
    {
        CourseDraft draft = threeWords(m_recording);
        draft.rows[0].readingProposed = true;
        draft.rows[1].readingProposed = true;
        m_maker->openDraft(draft, threeTones());
        QAbstractItemModel *model = m_maker->table()->model();
        const QModelIndex reading0 = model->index(0, DraftDocument::Reading);
        const QColor proposed = SkinForm::load(QStringLiteral("maker")).look(QStringLiteral("hanglie")).colour(QStringLiteral("ProposedColor"));
        QVERIFY(proposed.isValid());
        QCOMPARE(reading0.data(Qt::ForegroundRole).value<QColor>(), proposed);
        QVERIFY(!reading0.data(Qt::ToolTipRole).toString().isEmpty());

        m_maker->selectRow(0);
        press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!m_maker->document().rows()[0].readingProposed);
        QVERIFY(!reading0.data(Qt::ForegroundRole).isValid());
        QCOMPARE(m_maker->document().undoStack().count(), 1);

        // Typing another reading into the cell confirms the typed one.
        m_maker->table()->setCurrentIndex(model->index(1, DraftDocument::Reading));
        press(Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("わんこ"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m_maker->document().rows()[1].fy, QStringLiteral("わんこ")); // the editor commits from the event loop
        QVERIFY(!m_maker->document().rows()[1].readingProposed);
        QCOMPARE(m_maker->document().undoStack().count(), 2);
        m_maker->document().undoStack().undo();
        QCOMPARE(m_maker->document().rows()[1].fy, QStringLiteral("いぬ"));
        QVERIFY(m_maker->document().rows()[1].readingProposed);
    }

    // A word list's accents come from the accent dictionary for the readings it gives: proposed (orange)
    // until confirmed or typed over, none for a word the dictionary does not know whole; the
    // learner's corrections are one undo step each, an accent the reading cannot carry is refused
    // and said, a typed reading drops a proposed accent and has its own proposed; saved, the database holds them and the
    // course opens with them again.
    void accentsProposedCorrectedAndKept()
    {
        if (accentHelperPath().isEmpty())
            QSKIP("the accent helper is not built beside the tests");
        const QString wav = m_files.filePath(QStringLiteral("tones.wav"));
        QVERIFY(writeTonesWav(wav));
        const QString words = m_files.filePath(QStringLiteral("words.txt"));
        {
            QFile f(words);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("橋\tはし\t桥\n先生\tせんせい\t老师\nＸＹＺ語\tえっくすわいぜっとご\t?\n");
        }
        m_maker->document().markSaved();
        m_maker->openFiles(wav, words);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 60000);
        const DraftDocument &doc = m_maker->document();
        QCOMPARE(doc.rowCount(), 3);
        if (doc.rows()[0].accent != std::optional<int>(2))
            QSKIP(qPrintable(QStringLiteral("the accent dictionary is not installed: ") + m_maker->note()));
        QVERIFY(doc.rows()[0].accentProposed);
        QCOMPARE(doc.rows()[1].accent, std::optional<int>(3));
        QCOMPARE(doc.rows()[2].accent, std::optional<int>()); // not known whole: none rather than a guess
        QVERIFY(!doc.rows()[2].accentProposed);

        QAbstractItemModel *model = m_maker->table()->model();
        const QModelIndex accent0 = model->index(0, DraftDocument::Accent), reading0 = model->index(0, DraftDocument::Reading);
        QCOMPARE(model->headerData(DraftDocument::Accent, Qt::Horizontal).toString(), QStringLiteral("重音"));
        QCOMPARE(accent0.data().toString(), QStringLiteral("2 尾高型"));
        QCOMPARE(accent0.data(Qt::EditRole).toString(), QStringLiteral("2"));
        QCOMPARE(accent0.data(Qt::ForegroundRole).value<QColor>(), SkinForm::load(QStringLiteral("maker")).look(QStringLiteral("hanglie")).colour(QStringLiteral("ProposedColor")));
        QCOMPARE(reading0.data(AccentTypeRole).toInt(), 2);
        QCOMPARE(reading0.data(Qt::AccessibleTextRole).toString(), QStringLiteral("はし 尾高型 2"));
        QCOMPARE(model->index(2, DraftDocument::Accent).data(Qt::AccessibleTextRole).toString(), QStringLiteral("没有重音"));
        QVERIFY(!model->index(2, DraftDocument::Reading).data(AccentTypeRole).isValid());

        // Ctrl+Enter confirms the row's proposals.
        m_maker->selectRow(0);
        m_maker->table()->setFocus();
        press(Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!doc.rows()[0].accentProposed);
        QVERIFY(!accent0.data(Qt::ForegroundRole).isValid());
        const int steps = m_maker->document().undoStack().count();

        // Typed into the accent cell: a type the reading carries; one it cannot carry is refused.
        auto typeAccent = [&](int row, const QString &text) {
            m_maker->table()->setCurrentIndex(model->index(row, DraftDocument::Accent));
            press(Qt::Key_F2);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        };
        typeAccent(1, QStringLiteral("5"));
        QCOMPARE(doc.rows()[1].accent, std::optional<int>(3));
        QVERIFY2(m_maker->note().contains(QStringLiteral("0 到 4")), qPrintable(m_maker->note()));
        typeAccent(1, QStringLiteral("０"));
        QCOMPARE(doc.rows()[1].accent, std::optional<int>(0));
        QVERIFY(!doc.rows()[1].accentProposed);
        typeAccent(2, QStringLiteral("1"));
        QCOMPARE(doc.rows()[2].accent, std::optional<int>(1));
        QCOMPARE(m_maker->document().undoStack().count(), steps + 2);
        m_maker->document().undoStack().undo();
        QCOMPARE(doc.rows()[2].accent, std::optional<int>());
        m_maker->document().undoStack().redo();

        // A reading typed over drops the accent proposed for the old one; a confirmed one it can carry stays.
        m_maker->document().setText(0, DraftDocument::Reading, QStringLiteral("はじ"));
        QCOMPARE(doc.rows()[0].accent, std::optional<int>(2));
        m_maker->document().setText(0, DraftDocument::Reading, QStringLiteral("は"));
        QCOMPARE(doc.rows()[0].accent, std::optional<int>());
        // A reading typed into a row without an accent has it proposed again, in the background.
        m_maker->document().setText(0, DraftDocument::Reading, QStringLiteral("はし"));
        QTRY_COMPARE_WITH_TIMEOUT(doc.rows()[0].accent, std::optional<int>(2), 20000);
        QVERIFY(doc.rows()[0].accentProposed);
        m_maker->document().setAccent(0, 2);

        // Saved: the database holds each word's accent beside its row; opened again, the rows have them.
        m_maker->part<QLineEdit>("mingcheng")->setText(QStringLiteral("重音"));
        QTest::keyClick(m_maker->part<QLineEdit>("mingcheng"), Qt::Key_Return);
        const QString key = m_maker->document().draft().key;
        m_maker->table()->setFocus();
        press(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QVERIFY2(m_maker->note().contains(QStringLiteral("已保存")), qPrintable(m_maker->note()));
        const DataTree tree = m_rig->tree.tree();
        QCOMPARE(queryColumn(tree.wordDatabase(), QStringLiteral("SELECT jp || ' ' || fy || ' ' || accent FROM study_accent WHERE id = ? ORDER BY rowid"),
                             {key + QStringLiteral("单词")}),
                 (QStringList{QStringLiteral("橋 はし 2"), QStringLiteral("先生 せんせい 0"), QStringLiteral("ＸＹＺ語 えっくすわいぜっとご 1")}));
        CourseDraft back;
        QString error;
        QVERIFY2(loadCourse(tree, key, &back, &error), qPrintable(error));
        QCOMPARE(back.rows[1].accent, std::optional<int>(0));
        QVERIFY(m_maker->openCourse(key));
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QCOMPARE(doc.rows()[0].accent, std::optional<int>(2));
        QVERIFY(!doc.rows()[0].accentProposed);
    }

    // The recording's pitch is drawn over its waveform, voiced parts only: a 440 Hz tone is a level
    // line over the tone and nothing over the silence.
    void pitchIsDrawnOverTheWaveform()
    {
        const QString wav = m_files.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeWav(wav, 4, {{1.0, 3.0}}, Rate));
        m_maker->openFiles(wav, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 60000);
        WaveformView *wave = m_maker->waveform();
        QVERIFY(wave->hasContour());
        const QImage drawn = wave->grab().toImage();
        auto contourIn = [&](double from, double to) {
            for (int x = wave->xOf(from); x < wave->xOf(to); ++x)
                for (int y = wave->waveRect().top(); y < wave->waveRect().bottom(); ++y)
                    if (drawn.pixelColor(x, y) == skincolour::modelContour)
                        return true;
            return false;
        };
        QVERIFY(contourIn(1.5, 2.5));
        QVERIFY(!contourIn(0.1, 0.8));
        m_maker->waveform()->clearPeaks();
        QVERIFY(!wave->hasContour());

        // A word the accent dictionary knows gets its expected steps over its clip when selected.
        const QString words = m_files.filePath(QStringLiteral("bridge.tsv"));
        QFile f(words);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("橋\tはし\t桥\n");
        f.close();
        m_maker->document().markSaved();
        m_maker->openFiles(wav, words);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 60000);
        QCOMPARE(m_maker->document().rowCount(), 1);
        wave->setSelectedRow(-1);
        wave->setSelectedRow(0);
        QVERIFY(wave->showsAccentSteps());
        const QImage stepped = wave->grab().toImage();
        bool steps = false;
        for (int x = wave->xOf(1.0); x < wave->xOf(3.0) && !steps; ++x)
            for (int y = wave->waveRect().top(); y < wave->waveRect().center().y() && !steps; ++y)
                steps = stepped.pixelColor(x, y) == skincolour::accentSteps;
        QVERIFY(steps);
        wf::testing::shot(m_maker.data(), QStringLiteral("maker-pitch"));
    }

    // A word list that does not fit its recording (three words, eight spoken stretches): the rows
    // whose place is doubtful are shaded and named in the note, and placing a mark clears the doubt.
    void doubtfulRowsAreShownAndNamed()
    {
        const QString wav = m_files.filePath(QStringLiteral("long.wav"));
        QVERIFY(writeWav(wav, 12, {{0.5, 0.8}, {1.8, 2.3}, {3.3, 4.0}, {5.0, 5.45}, {6.45, 7.35}, {8.35, 8.7}, {9.7, 10.3}, {11.0, 11.8}}, Rate));
        const QString words = m_files.filePath(QStringLiteral("three.tsv"));
        QFile f(words);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("猫\tねこ\t猫\n犬\tいぬ\t狗\n鳥\tとり\t鸟\n");
        f.close();
        m_maker->document().markSaved();
        m_maker->openFiles(wav, words);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 60000);
        const DraftDocument &doc = m_maker->document();
        QCOMPARE(doc.rowCount(), 3);
        int doubtful = -1;
        for (int i = 0; i < 3; ++i)
            if (doc.rows()[size_t(i)].placeDoubtful)
                doubtful = i;
        QVERIFY2(doubtful >= 0, qPrintable(marks(doc)));
        QVERIFY2(m_maker->note().contains(QStringLiteral("可疑")) && m_maker->note().contains(doc.rows()[size_t(doubtful)].jp),
                 qPrintable(m_maker->note()));
        QAbstractItemModel *model = m_maker->table()->model();
        const QModelIndex cell = model->index(doubtful, DraftDocument::Japanese);
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), skincolour::doubtfulRow);
        QVERIFY(!cell.data(Qt::ToolTipRole).toString().isEmpty());
        QVERIFY(!cell.data(Qt::AccessibleDescriptionRole).toString().isEmpty());

        QVERIFY(m_maker->document().moveMark(doubtful, true, doc.rows()[size_t(doubtful)].end - 0.05));
        QVERIFY(!model->index(doubtful, DraftDocument::Japanese).data(Qt::BackgroundRole).isValid());
        m_maker->document().undoStack().undo();
        QVERIFY(doc.rows()[size_t(doubtful)].placeDoubtful);
    }

    // 重新找词 runs on the worker with the progress bar and 取消: the rows come back to the
    // stretches as one undo step; an edit made meanwhile stays, the rows found not put over it;
    // 取消 drops what the search found.
    void findAgainRunsOnTheWorker()
    {
        DraftDocument &doc = m_maker->document();
        QVERIFY(doc.moveMark(1, false, 2.6));
        auto *find = m_maker->part<ButtonEx>("zhaocibtn");
        auto *cancel = m_maker->part<ButtonEx>("quxiaobtn");
        QVERIFY(find->isEnabled());
        const int steps = doc.undoStack().count();
        click(find);
        QVERIFY(m_maker->busy());
        QVERIFY(m_maker->part<QWidget>("jindu")->isVisible());
        QVERIFY(cancel->isVisible());
        QVERIFY(!find->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QVERIFY2(m_maker->note().contains(QStringLiteral("重新找到 3 段语音")), qPrintable(m_maker->note()));
        QCOMPARE(m_maker->part<QLabel>("tishi")->palette().color(QPalette::WindowText), QColor(0x24, 0x41, 0x5A));
        QCOMPARE(doc.undoStack().count(), steps + 1);
        QCOMPARE(doc.undoStack().undoText(), QStringLiteral("重新找词"));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::abs(doc.rows()[size_t(i)].start - (1 + 2 * i)) < 0.15, qPrintable(marks(doc)));
        QVERIFY(!m_maker->part<QWidget>("jindu")->isVisible());

        click(find);
        QVERIFY(doc.moveMark(1, false, 2.7)); // while the search runs
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QCOMPARE(doc.rows()[1].start, 2.7);
        QVERIFY2(m_maker->note().contains(QStringLiteral("没有用上")), qPrintable(m_maker->note()));
        const QLabel *note = m_maker->part<QLabel>("tishi");
        QCOMPARE(note->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        QVERIFY2(note->heightForWidth(note->width()) <= note->height(), qPrintable(m_maker->note())); // nothing cut off
        shot(m_maker, QStringLiteral("maker-found-again-after-an-edit"));

        const int before = doc.undoStack().count();
        click(find);
        click(cancel);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QCOMPARE(m_maker->note(), QStringLiteral("已取消。"));
        QCOMPARE(doc.undoStack().count(), before);
        QCOMPARE(doc.rows()[1].start, 2.7);
        QVERIFY(find->isEnabled());
    }

    // The name proposes the key until the learner types one; both are one undo step.
    void nameProposesTheKey()
    {
        auto *name = m_maker->part<QLineEdit>("mingcheng");
        auto *key = m_maker->part<QLineEdit>("daihao");
        name->setFocus();
        name->setText(QStringLiteral("第一课"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(m_maker->document().draft().name, QStringLiteral("第一课"));
        QCOMPARE(key->text(), proposeCourseKey(m_rig->tree.tree(), QStringLiteral("第一课")));
        QCOMPARE(m_maker->document().draft().key, key->text());
        QCOMPARE(m_maker->document().undoStack().count(), 1);
    }

    // What the learner opens becomes rows on the worker, the waveform coming in: a recording alone
    // gives a row for every stretch of speech, a word list with it one row per word at the
    // stretches, a file with times its cues' marks, a word list alone a synthesized recording.
    void openedFilesBecomeRows_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("words"); // file name and text; empty: none
        QTest::addColumn<QString>("wordsText");
        QTest::addColumn<QString>("firstWord");
        QTest::addColumn<bool>("marksAtTheTones");
        QTest::addColumn<QString>("said");
        QTest::newRow("recording alone") << true << QString() << QString() << QString() << true << "3 段语音";
        QTest::newRow("recording and word list") << true << "words.tsv" << "猫\tねこ\t猫\n犬\tいぬ\t狗\n鳥\tとり\t鸟\n"
                                                 << "猫" << true << "共 3 行";
        QTest::newRow("recording and subtitles")
            << true << "words.srt"
            << "1\n00:00:01,000 --> 00:00:02,000\n猫\n\n2\n00:00:03,000 --> 00:00:04,000\n犬\n\n3\n00:00:05,000 --> 00:00:06,000\n鳥\n"
            << "猫" << true << "共 3 行";
        QTest::newRow("word list alone") << false << "words.txt" << "ねこ\nいぬ\nとり\n" << "ねこ" << false << "合成";
    }
    void openedFilesBecomeRows()
    {
        QFETCH(bool, recording);
        QFETCH(QString, words);
        QFETCH(QString, wordsText);
        QFETCH(QString, firstWord);
        QFETCH(bool, marksAtTheTones);
        QFETCH(QString, said);
        const QString wav = m_files.filePath(QStringLiteral("tones.wav"));
        QVERIFY(writeTonesWav(wav));
        QString wordFile;
        if (!words.isEmpty()) {
            wordFile = m_files.filePath(words);
            QFile f(wordFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(wordsText.toUtf8());
        }
        m_maker->document().markSaved();
        m_maker->openFiles(recording ? wav : QString(), wordFile);
        QVERIFY(m_maker->busy());
        QVERIFY(m_maker->part<QWidget>("jindu")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 60000);
        QVERIFY2(m_maker->note().contains(said), qPrintable(m_maker->note()));
        QVERIFY(!m_maker->part<QWidget>("jindu")->isVisible());
        const DraftDocument &doc = m_maker->document();
        QCOMPARE(doc.rowCount(), 3);
        QCOMPARE(doc.rows()[0].jp, firstWord);
        QVERIFY(!doc.modified());
        QVERIFY(m_maker->waveform()->peakCount() > 0);
        QCOMPARE(m_maker->waveform()->peakCount(), int(std::ceil(doc.duration() * PeakBuilder::BinsPerSecond)));
        for (int i = 0; i < 3; ++i) {
            const DraftRow &r = doc.rows()[size_t(i)];
            QVERIFY2(r.start >= 0 && r.end > r.start, qPrintable(marks(doc)));
            if (marksAtTheTones)
                QVERIFY2(std::abs(r.start - (1 + 2 * i)) < 0.15 && std::abs(r.end - (2 + 2 * i)) < 0.15, qPrintable(marks(doc)));
        }
        if (recording)
            QCOMPARE(doc.draft().recording, wav);
        else
            QVERIFY(QFileInfo::exists(doc.draft().recording));
        QVERIFY(!doc.draft().key.isEmpty()); // proposed from the name the file gave
        if (recording) {
            // --make-course makes the same rows of the same files.
            CourseRequest line;
            line.recording = wav;
            line.words = wordFile;
            line.wordsAs = words.endsWith(QLatin1String(".srt")) ? WordsFile::Cues : WordsFile::WordList;
            const CourseResult made = makeCourseRows(line);
            QVERIFY2(made.ok, qPrintable(made.error));
            QCOMPARE(made.rows.size(), size_t(doc.rowCount()));
            for (size_t i = 0; i < made.rows.size(); ++i) {
                QCOMPARE(made.rows[i].jp, doc.rows()[i].jp);
                QCOMPARE(made.rows[i].fy, doc.rows()[i].fy);
                QCOMPARE(made.rows[i].start, doc.rows()[i].start);
                QCOMPARE(made.rows[i].end, doc.rows()[i].end);
            }
        }
    }

    // A file that does not decode, or a word list without words, is said; the draft stays empty.
    void badFilesAreSaid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("asRecording");
        QTest::newRow("recording that does not decode") << "words.mp3" << QByteArray("not a recording at all") << true;
        QTest::newRow("subtitles with broken times") << "cues.srt" << QByteArray("1\n00:00:0x,000 --> 00:00:02,000\n猫\n") << false;
        QTest::newRow("subtitles overlapping by more than half a second")
            << "overlap.srt" << QByteArray("2\n00:00:02,000 --> 00:00:03,000\n犬\n\n1\n00:00:01,000 --> 00:00:02,600\n猫\n") << false;
        QTest::newRow("a word too long to be one")
            << "long.txt" << QByteArray("猫\n") + QByteArray("語").repeated(5000) + "\n" << false;
        QTest::newRow("a quote never closed") << "quote.csv" << QByteArray("猫,ねこ,猫\n犬,いぬ,\"狗\n鳥,とり,鸟\n") << false;
        // Refused as --make-course refuses them.
        QTest::newRow("a recording of a kind that does not play") << "lesson.webm" << QByteArray("not a recording either") << true;
        QTest::newRow("subtitles ending past the recording")
            << "late.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n猫\n\n2\n00:01:30,000 --> 00:01:31,000\n犬\n") << false;
    }
    void badFilesAreSaid()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, asRecording);
        const QString path = m_files.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        m_maker->document().markSaved();
        const QString wav = m_files.filePath(QStringLiteral("tones.wav"));
        QVERIFY(writeTonesWav(wav));
        m_maker->openFiles(asRecording ? path : wav, asRecording ? QString() : path);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QVERIFY2(m_maker->note().contains(name), qPrintable(m_maker->note()));
        const QLabel *note = m_maker->part<QLabel>("tishi");
        QCOMPARE(note->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        QVERIFY2(note->heightForWidth(note->width()) <= note->height(), qPrintable(m_maker->note())); // nothing cut off
        shot(m_maker, QStringLiteral("maker-refuses-") + name);
        QCOMPARE(m_maker->waveform()->peakCount(), 0);
    }

    // A cancelled load ends as cancelled, with nothing of it kept.
    void cancelledLoadEnds()
    {
        const QString wav = m_files.filePath(QStringLiteral("tones.wav"));
        QVERIFY(writeTonesWav(wav));
        CourseRequest request;
        request.recording = wav;
        const std::atomic<bool> cancelled(true);
        int peakCalls = 0;
        const CourseResult result = MakerLoader::load(request, cancelled, [](double, const QString &) {},
                                                    [&](std::vector<Peak>) { ++peakCalls; });
        QVERIFY(result.cancelled);
        QVERIFY(!result.ok);
        QVERIFY(result.rows.empty());
        QVERIFY(peakCalls <= 1);
    }

    // The course dialog's 制作课程 opens the maker; a dialog of a program without one hides the button.
    void courseDialogOpensTheMaker()
    {
        m_maker->close();
        m_rig->main->chooseOption(MainWindow::Option::CourseChoice);
        CourseDialog *dialog = m_rig->main->courseChooser();
        QVERIFY(dialog && dialog->isVisible());
        auto *makeButton = dialog->part<ButtonEx>("btn(3)");
        QVERIFY(makeButton->isVisible());
        click(makeButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(m_rig->main->isEnabled());
        QVERIFY(m_maker->isVisible());
        QCOMPARE(m_maker->windowHandle()->transientParent(), m_rig->main->windowHandle());

        QWidget strip;
        CourseDialog reader(QStringLiteral("Pebbledrill－课程选择"), m_rig->tree.tree(),
                            CourseDialog::callerFor(&strip, m_rig->main->effects(), [](const QString &, const QString &) {}));
        reader.showForCaller();
        QVERIFY(!reader.part<ButtonEx>("btn(3)")->isVisible());
        reader.cancel();
    }

    // Esc with unsaved changes asks: 取消 keeps the window and the draft, 不保存 closes it.
    void escapeWithUnsavedChangesAsks()
    {
        press(Qt::Key_Right);
        answerMessageBox(QStringLiteral("取消"));
        press(Qt::Key_Escape);
        QVERIFY(m_maker->isVisible());
        QCOMPARE(m_maker->document().rows()[1].start, 3.01);
        answerMessageBox(QStringLiteral("不保存"));
        press(Qt::Key_Escape);
        QVERIFY(!m_maker->isVisible());
        // Without changes Esc closes at once.
        m_rig->main->openMaker();
        press(Qt::Key_Escape);
        QVERIFY(!m_maker->isVisible());
    }

    // Saving writes the course into the tree: the course dialog lists it at its next showing, it
    // opens again in the maker with its marks to the millisecond, and a correction saved again
    // rewrites it with the recording it has in the tree.
    void saveWritesTheCourse()
    {
        const DataTree tree = m_rig->tree.tree();
        const QString mp3 = m_files.filePath(QStringLiteral("animals.mp3"));
        QVERIFY(QFile::copy(tree.path(QStringLiteral("music/dext1.mp3")), mp3));
        CourseDraft draft = threeWords(mp3);
        draft.rows[2].end = 6.125;
        m_maker->openDraft(draft, threeTones());
        auto *name = m_maker->part<QLineEdit>("mingcheng");
        name->setText(QStringLiteral("自制 动物"));
        QTest::keyClick(name, Qt::Key_Return);
        m_maker->part<QRadioButton>("liebiao(2)")->click();
        const QString key = m_maker->document().draft().key;
        QCOMPARE(key, proposeCourseKey(tree, QStringLiteral("自制 动物")));
        QSignalSpy saved(m_maker.data(), &MakerWindow::courseSaved);
        press(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QVERIFY2(m_maker->note().contains(QStringLiteral("已保存")), qPrintable(m_maker->note()));
        QCOMPARE(saved.count(), 1);
        QVERIFY(!m_maker->document().modified());

        CourseDraft back;
        QString error;
        QVERIFY2(loadCourse(tree, key, &back, &error), qPrintable(error));
        QCOMPARE(back.name, QStringLiteral("自制 动物"));
        QCOMPARE(back.rows.size(), size_t(3));
        QCOMPARE(back.rows[2].end, 6.125);
        const QStringList musicBefore = QDir(tree.path(QStringLiteral("music"))).entryList(QDir::Files);

        // A correction: the mark moved, saved again.
        m_maker->selectRow(1);
        m_maker->table()->setFocus();
        press(Qt::Key_Right);
        press(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QVERIFY2(m_maker->note().contains(QStringLiteral("已保存")), qPrintable(m_maker->note()));
        QVERIFY(loadCourse(tree, key, &back, &error));
        QCOMPARE(back.rows[1].start, 3.01);
        QCOMPARE(QDir(tree.path(QStringLiteral("music"))).entryList(QDir::Files), musicBefore);

        // In the course dialog, list 2.
        m_maker->close();
        m_rig->main->chooseOption(MainWindow::Option::CourseChoice);
        CourseDialog *dialog = m_rig->main->courseChooser();
        QVERIFY(dialog && dialog->isVisible());
        QStringList names;
        auto *list2 = dialog->part<QTreeWidget>("List2");
        for (int i = 0; i < list2->topLevelItemCount(); ++i)
            names << list2->topLevelItem(i)->text(0);
        QVERIFY2(names.contains(QStringLiteral("自制 动物")), qPrintable(names.join(QLatin1Char(','))));
        dialog->cancel();

        // Opened again in the maker, it plays from the tree's copy.
        m_rig->main->openMaker();
        QVERIFY(m_maker->openCourse(key));
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QCOMPARE(m_maker->document().rowCount(), 3);
        QVERIFY(m_maker->waveform()->peakCount() > 0);
        m_rig->player.calls.clear();
        m_maker->playRow(2);
        QCOMPARE(m_rig->player.calls.value(1), QStringLiteral("open ") + *tree.recording(back.sound));
        QCOMPARE(m_rig->player.calls.value(3), QStringLiteral("end 6.125"));
    }

    // Closing the main window asks the maker's question first; a termination signal does not ask.
    void mainWindowClosingAsksForTheDraft()
    {
        press(Qt::Key_Right);
        QSignalSpy ending(m_rig->main.get(), &MainWindow::programEnding);
        answerMessageBox(QStringLiteral("取消"));
        m_rig->main->close();
        QVERIFY(m_rig->main->isVisible());
        QVERIFY(m_maker->isVisible());
        QCOMPARE(ending.count(), 0);
        m_rig->main->endWithoutQuestions();
        QCOMPARE(ending.count(), 1);
        QVERIFY(!m_maker->isVisible());
    }

    // A save that fails keeps the draft in the window, unsaved, and says why.
    void failedSaveKeepsTheDraft()
    {
        // The word database is no database.
        QFile db(m_rig->tree.tree().wordDatabase());
        QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        db.write(QByteArray(4096, 'x'));
        db.close();
        press(Qt::Key_Right);
        press(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!m_maker->busy(), 20000);
        QVERIFY2(m_maker->note().contains(QStringLiteral("没有成功")), qPrintable(m_maker->note()));
        QVERIFY(m_maker->document().modified());
        QCOMPARE(m_maker->document().rowCount(), 3);
        QCOMPARE(m_maker->document().rows()[1].start, 3.01);
    }

    // Rows without marks or texts are not saved: the note names the row.
    void incompleteRowsAreNotSaved()
    {
        m_maker->document().setText(0, DraftDocument::Japanese, QString());
        click(m_maker->part<ButtonEx>("baocunbtn"));
        QVERIFY(!m_maker->busy());
        QVERIFY2(m_maker->note().contains(QStringLiteral("第 1 行")), qPrintable(m_maker->note()));
    }

private:
    // A key as the window system gives it: through the shortcuts, then to the focused control.
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(m_maker->windowHandle(), Qt::Key(key), modifiers);
    }

    std::unique_ptr<TrainerRig> m_rig;
    QPointer<MakerWindow> m_maker;
    QTemporaryDir m_files;
    QString m_recording;
};

QTEST_MAIN(TestMakerWindow)
#include "tst_makerwindow.moc"
