#include "maker/makerwindow.h"
#include "maker/drafttablemodel.h"
#include "maker/waveformview.h"
#include "core/db/lessondb.h"
#include "core/maker/coursewriter.h"
#include "core/maker/coursepipeline.h"
#include "core/maker/wordaligner.h"
#include "core/media/player.h"
#include "ui/desktop/windowhints.h"
#include "ui/menu/cmenu.h"
#include "ui/widgets/accentmarks.h"
#include "core/accent/accenthelper.h"
#include "ui/widgets/buttonex.h"
#include "ui/skin/noteline.h"
#include "ui/widgets/plaintext.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QThread>
#include <QWindow>

#include <utility>

namespace wf {
namespace {

// The buttons of the window by their names in the skin description.
const char *const ButtonNames[] = {"luyinbtn", "cibiaobtn", "kechengbtn", "zhaocibtn", "bofangbtn",
                                   "chaifenbtn", "hebingbtn", "charubtn", "shanchubtn", "chexiaobtn",
                                   "chongzuobtn", "baocunbtn", "guanbibtn", "quxiaobtn"};


struct SaveOutcome
{
    bool ok = false;
    QString notice, error;
};

// "MP3、OGG、…": the suffixes as a tip names them.
QString suffixNames(const QStringList &suffixes)
{
    return suffixes.join(QStringLiteral("、")).toUpper();
}

// "录音 (*.mp3 *.ogg …)": a file dialog's filter of these suffixes.
QString fileFilter(const QString &what, const QStringList &suffixes)
{
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("%1 (%2);;所有文件 (*)").arg(what, patterns.join(QLatin1Char(' ')));
}

} // namespace

MakerWindow::MakerWindow(const DataTree &tree, Player &player, QWidget *parent)
    : SkinWindow(QStringLiteral("maker"), parent, Qt::Tool)
    , m_tree(tree)
    , m_player(player)
    , m_model(new DraftTableModel(m_doc, this))
{
    setObjectName(QStringLiteral("maker"));
    setWindowTitle(QStringLiteral("Wordfern－制作课程"));
    setRoundedOutline();
    buildControls();

    connect(&m_loader, &MakerLoader::progress, this, [this](double fraction, const QString &stage) {
        m_progress->setFormat(stage + QStringLiteral(" %p%"));
        m_progress->setValue(int(fraction * 100));
    });
    connect(&m_loader, &MakerLoader::peaksArrived, m_wave, &WaveformView::appendPeaks);
    connect(&m_loader, &MakerLoader::finished, this, &MakerWindow::loadFinished);
    connect(&m_loader, &MakerLoader::wordsFound, this, &MakerWindow::wordsFound);

    connect(&m_doc, &DraftDocument::rowsReset, this, [this](int select) {
        selectRow(select);
        updateButtons();
    });
    connect(&m_doc, &DraftDocument::rowChanged, this, [this](int row) {
        selectRow(row);
        updateButtons();
    });
    connect(&m_doc, &DraftDocument::fieldsChanged, this, &MakerWindow::showFields);
    connect(&m_doc.undoStack(), &QUndoStack::indexChanged, this, &MakerWindow::updateButtons);
    connect(&m_doc.undoStack(), &QUndoStack::cleanChanged, this, &MakerWindow::updateButtons);
    m_doc.reset(CourseDraft(), 0);
    sayWelcome();
}

void MakerWindow::sayWelcome()
{
    say(QStringLiteral("先打开录音、词表或字幕文件（也可只打开其中之一），或打开一个已有的课程来修改。"));
}

MakerWindow::~MakerWindow() = default; // the workers wait for a load or save under way

void MakerWindow::buildControls()
{
    buildFields();
    buildWaveAndTable();
    m_note = noteLine(QStringLiteral("tishi"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("jindu"));
    m_progress->setRange(0, 100);
    placeControl(m_progress);
    m_progress->hide();
    buildButtons();

    QList<QWidget *> chain{m_name, m_key, m_list1, m_list2};
    for (const char *name : ButtonNames)
        if (QByteArray(name) != "baocunbtn" && QByteArray(name) != "guanbibtn")
            chain << m_buttons.value(QString::fromLatin1(name));
    chain << m_wave << m_table << m_buttons.value(QStringLiteral("baocunbtn")) << m_buttons.value(QStringLiteral("guanbibtn"));
    setTabChain(chain);
}

// The course's name, key and list.
void MakerWindow::buildFields()
{
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("mingcheng"));
    m_name->setAccessibleName(QStringLiteral("课程名称"));
    m_name->setMaxLength(60);
    placeControl(m_name);
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("daihao"));
    m_key->setAccessibleName(QStringLiteral("课程代号"));
    m_key->setToolTip(QStringLiteral("课程代号：由名称自动生成，可以修改"));
    m_key->setMaxLength(40);
    placeControl(m_key);
    connect(m_name, &QLineEdit::editingFinished, this, &MakerWindow::takeFields);
    connect(m_key, &QLineEdit::textEdited, this, [this] { m_keyTyped = true; });
    connect(m_key, &QLineEdit::editingFinished, this, &MakerWindow::takeFields);

    m_list1 = new QRadioButton(QStringLiteral("课程（上）"), this);
    m_list1->setObjectName(QStringLiteral("liebiao(1)"));
    m_list2 = new QRadioButton(QStringLiteral("课程（下）"), this);
    m_list2->setObjectName(QStringLiteral("liebiao(2)"));
    for (QRadioButton *r : {m_list1, m_list2}) {
        r->setCursor(pointingHandCursor());
        placeControl(r);
        connect(r, &QRadioButton::clicked, this, &MakerWindow::takeFields);
    }
    m_list1->setChecked(true);
}

void MakerWindow::buildWaveAndTable()
{
    m_wave = new WaveformView(m_doc, this);
    m_wave->setObjectName(QStringLiteral("boxing"));
    placeControl(m_wave);
    m_wave->setLook(look(m_wave->objectName()));
    m_wave->installEventFilter(this);
    connect(m_wave, &WaveformView::rowClicked, this, [this](int row) { selectRow(row); });
    connect(m_wave, &WaveformView::markDragged, this,
            [this](int row, bool end, double seconds) { m_doc.moveMark(row, end, seconds); });

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("hanglie"));
    m_table->setAccessibleName(QStringLiteral("单词行"));
    placeControl(m_table);
    m_model->setProposedColour(look(m_table->objectName()).colour(QStringLiteral("ProposedColor")));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_table->setToolTip(QStringLiteral("空格：播放　左右键：移动开始（Shift：结束）10 毫秒　回车：下一行　"
                                       "Ctrl+左右：换列　F2 或直接输入：修改"));
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->verticalHeader()->setMinimumWidth(34);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(DraftDocument::Japanese, QHeaderView::Stretch);
    header->setSectionResizeMode(DraftDocument::Reading, QHeaderView::Stretch);
    header->setSectionResizeMode(DraftDocument::Meaning, QHeaderView::Stretch);
    header->setSectionResizeMode(DraftDocument::Start, QHeaderView::Fixed);
    header->setSectionResizeMode(DraftDocument::End, QHeaderView::Fixed);
    showAccents();
    m_table->setColumnWidth(DraftDocument::Start, 96);
    m_table->setColumnWidth(DraftDocument::End, 96);
    m_table->installEventFilter(this);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        m_wave->setSelectedRow(now.isValid() ? now.row() : -1);
        updateButtons();
    });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) { playRow(index.row()); });
}

// The buttons, and the keys of the whole window.
void MakerWindow::buildButtons()
{
    for (const char *name : ButtonNames)
        m_buttons.insert(QString::fromLatin1(name), button(QString::fromLatin1(name)));
    auto on = [this](const char *name, auto slot) {
        connect(m_buttons.value(QString::fromLatin1(name)), &ButtonEx::Click, this, slot);
    };
    on("luyinbtn", &MakerWindow::chooseRecording);
    on("cibiaobtn", &MakerWindow::chooseWords);
    on("kechengbtn", &MakerWindow::chooseCourse);
    on("zhaocibtn", &MakerWindow::findAgain);
    on("bofangbtn", [this] { playRow(selectedRow()); });
    on("chaifenbtn", &MakerWindow::splitRow);
    on("hebingbtn", &MakerWindow::mergeRow);
    on("charubtn", &MakerWindow::insertRow);
    on("shanchubtn", &MakerWindow::deleteRow);
    on("chexiaobtn", [this] { m_doc.undoStack().undo(); });
    on("chongzuobtn", [this] { m_doc.undoStack().redo(); });
    on("baocunbtn", &MakerWindow::save);
    on("guanbibtn", &QWidget::close);
    on("quxiaobtn", [this] {
        m_cancelAsked = true;
        m_loader.cancel();
    });
    // The tips name the files the maker reads ("%1", "%2" in the skin's tips).
    ButtonEx *recording = m_buttons.value(QStringLiteral("luyinbtn"));
    if (recording->toolTip().contains(QLatin1String("%1")))
        recording->setToolTip(recording->toolTip().arg(suffixNames(DataTree::recordingSuffixes())));
    ButtonEx *words = m_buttons.value(QStringLiteral("cibiaobtn"));
    if (words->toolTip().contains(QLatin1String("%2")))
        words->setToolTip(words->toolTip().arg(suffixNames(wordListSuffixes()), suffixNames(cueFileSuffixes())));
    m_buttons.value(QStringLiteral("quxiaobtn"))->hide();

    // Keys of the whole window; Space, the arrows, Enter and Delete belong to the table and the waveform.
    const auto shortcut = [this](QKeySequence keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::Undo, [this] { m_doc.undoStack().undo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { m_doc.undoStack().redo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { m_doc.undoStack().redo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
}

void MakerWindow::showFor(QWidget *owner)
{
    m_opener = owner;
    if (owner) {
        ownWindow(this, owner->window());
        move(owner->window()->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    } else {
        centreOnScreen();
    }
    show();
    raise();
    activateWindow();
    m_table->setFocus();
}

int MakerWindow::selectedRow() const
{
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void MakerWindow::selectRow(int row)
{
    if (row < 0 || row >= m_doc.rowCount()) {
        m_wave->setSelectedRow(-1);
        return;
    }
    const int column = std::max(0, m_table->currentIndex().column());
    const QModelIndex index = m_model->index(row, column);
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index);
    m_wave->setSelectedRow(row);
}

void MakerWindow::showAccents()
{
    m_table->horizontalHeader()->setSectionResizeMode(DraftDocument::Accent, QHeaderView::Fixed);
    m_table->setColumnWidth(DraftDocument::Accent, 76);
    // The reading is drawn with its accent; a refused accent is said on the note line.
    m_table->setItemDelegateForColumn(DraftDocument::Reading, new AccentDelegate(m_table));
    connect(&AccentDisplay::instance(), &AccentDisplay::styleChanged, m_table->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &DraftTableModel::refused, this, [this](const QString &why) { say(why, true); });
    connect(&m_doc, &DraftDocument::readingTyped, this, &MakerWindow::proposeAccent);
}

void MakerWindow::proposeAccent(int row)
{
    // Asked of the accent helper on a thread of its own; the answer is taken only while the row
    // still has that word and reading and no accent.
    const DraftRow r = m_doc.rows()[size_t(row)];
    if (r.accent || r.fy.isEmpty() || r.jp.isEmpty())
        return;
    QPointer<MakerWindow> self(this);
    QThread *ask = QThread::create([self, row, jp = r.jp, fy = r.fy] {
        std::vector<std::optional<int>> types;
        if (!lookUpAccents({{jp, fy}}, &types, nullptr) || !types.front())
            return;
        QMetaObject::invokeMethod(qApp, [self, row, jp, fy, type = *types.front()] {
            if (self)
                self->m_doc.proposeAccent(row, jp, fy, type);
        });
    });
    connect(ask, &QThread::finished, ask, &QObject::deleteLater);
    ask->start();
}

QString MakerWindow::note() const
{
    return m_note->text();
}

void MakerWindow::say(const QString &text, bool failed)
{
    m_note->say(text, failed ? NoteLine::Tone::Failure : NoteLine::Tone::News);
    m_note->setToolTip(plainToolTip(text));
}

bool MakerWindow::busy() const
{
    return m_loader.running() || m_saver.running();
}

void MakerWindow::setBusy(bool busy)
{
    m_progress->setVisible(busy && m_loader.running());
    m_buttons.value(QStringLiteral("quxiaobtn"))->setVisible(busy && m_loader.running());
    m_note->setVisible(!m_progress->isVisible());
    updateButtons();
}

void MakerWindow::updateButtons()
{
    const bool idle = !busy();
    const int row = selectedRow();
    const int rows = m_doc.rowCount();
    const auto enable = [this](const char *name, bool on) { m_buttons.value(QString::fromLatin1(name))->setEnabled(on); };
    for (const char *name : {"luyinbtn", "cibiaobtn", "kechengbtn"})
        enable(name, idle);
    enable("zhaocibtn", idle && m_pcm && !m_pcm->samples.empty());
    enable("bofangbtn", row >= 0 && m_doc.rows()[size_t(row)].start >= 0);
    enable("chaifenbtn", idle && row >= 0);
    enable("hebingbtn", idle && row >= 0 && row + 1 < rows);
    enable("charubtn", idle && m_doc.duration() > 0);
    enable("shanchubtn", idle && row >= 0);
    enable("chexiaobtn", idle && m_doc.undoStack().canUndo());
    enable("chongzuobtn", idle && m_doc.undoStack().canRedo());
    enable("baocunbtn", idle && rows > 0);
    m_buttons.value(QStringLiteral("chexiaobtn"))->setToolTip(
        QStringLiteral("撤销：%1（Ctrl+Z）").arg(m_doc.undoStack().undoText()));
    m_buttons.value(QStringLiteral("chongzuobtn"))->setToolTip(
        QStringLiteral("重做：%1（Ctrl+Shift+Z）").arg(m_doc.undoStack().redoText()));
    setWindowModified(m_doc.modified());
}

void MakerWindow::showFields()
{
    const DraftDocument::Fields f = m_doc.fields();
    if (m_name->text() != f.name)
        m_name->setText(f.name);
    if (m_key->text() != f.key)
        m_key->setText(f.key);
    (f.list == QLatin1String("2") ? m_list2 : m_list1)->setChecked(true);
}

void MakerWindow::takeFields()
{
    DraftDocument::Fields f;
    f.name = m_name->text().trimmed();
    f.key = m_key->text().trimmed();
    f.list = m_list2->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
    const bool existing = !m_doc.draft().sound.isEmpty();
    // A new course's key follows its name until the learner types one.
    if (!existing && !m_keyTyped && f.name != m_doc.fields().name)
        f.key = f.name.isEmpty() ? QString() : proposeCourseKey(m_tree, f.name);
    m_doc.setFields(f);
    showFields();
}

// ---- loading ------------------------------------------------------------------------------------

void MakerWindow::chooseRecording()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开录音"), QFileInfo(m_recordingFile).absolutePath(),
        fileFilter(QStringLiteral("录音"), DataTree::recordingSuffixes()));
    // The window manager may give the keyboard to another window of the program once the dialog
    // goes: this window asked, so it takes it back (Ctrl+S and Esc work without a click).
    returnFocusAfterDialog(this);
    if (!file.isEmpty())
        openFiles(file, m_wordsFile);
}

void MakerWindow::chooseWords()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开词表或字幕"), QFileInfo(m_wordsFile).absolutePath(),
        fileFilter(QStringLiteral("词表和字幕"), wordListSuffixes() + cueFileSuffixes()));
    returnFocusAfterDialog(this);
    if (!file.isEmpty())
        openFiles(m_recordingFile, file);
}

void MakerWindow::chooseCourse()
{
    LessonDb db;
    QString error;
    if (!db.open(m_tree.wordDatabase(), {}, &error)) {
        say(error, true);
        return;
    }
    m_courseMenu = std::make_unique<cMenu>();
    cMenu &menu = *m_courseMenu;
    menu.CreateMenu();
    QStringList keys;
    for (const char *list : {"1", "2"}) {
        if (!db.courseQuery(QString::fromLatin1(list), &error)) {
            say(error, true);
            return;
        }
        for (db.moveFirst(); !db.atEnd(); db.moveNext()) {
            const QString key = db.field(QStringLiteral("kb"));
            if (keys.contains(key) || key.isEmpty())
                continue;
            menu.AddItem(QStringLiteral("course%1").arg(keys.size()), QIcon(),
                         cappedText(QStringLiteral("%1（%2）").arg(db.field(QStringLiteral("kecheng")), key)), 0, 0);
            keys << key;
        }
    }
    if (keys.isEmpty()) {
        say(QStringLiteral("数据文件夹里还没有课程。"), true);
        return;
    }
    menu.setOnMenuCommand([this, keys](int id) {
        if (id >= 0 && id < keys.size())
            openCourse(keys[id]);
    });
    const QPoint at = m_buttons.value(QStringLiteral("kechengbtn"))->mapToGlobal(QPoint(0, m_buttons.value(QStringLiteral("kechengbtn"))->height()));
    menu.PopupMenu(at.x(), at.y(), 0);
}

void MakerWindow::openFiles(const QString &recording, const QString &words)
{
    if (busy() || !askToLeave(false))
        return;
    m_recordingFile = recording;
    m_wordsFile = words;
    if (!m_synthFolder)
        m_synthFolder = std::make_unique<QTemporaryDir>();
    CourseRequest request;
    request.recording = recording;
    request.words = words;
    request.synthFolder = m_synthFolder->path();
    startLoad(request);
}

bool MakerWindow::openCourse(const QString &key)
{
    if (busy() || !askToLeave(false))
        return false;
    CourseDraft draft;
    QString error;
    if (!loadCourse(m_tree, key, &draft, &error)) {
        say(error, true);
        return false;
    }
    const std::optional<QString> recording = m_tree.recording(draft.sound, &error);
    if (!recording) {
        say(error, true);
        return false;
    }
    m_recordingFile.clear();
    m_wordsFile.clear();
    m_keyTyped = true; // an existing course keeps its key
    m_doc.reset(draft, 0);
    CourseRequest request;
    request.recording = *recording;
    request.rows = draft.rows;
    m_loadingCourse = true;
    startLoad(request);
    return true;
}

void MakerWindow::startLoad(const CourseRequest &request)
{
    m_wave->clearPeaks();
    m_pcm.reset();
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_cancelAsked = false;
    m_loader.start(request);
    setBusy(true);
}

void MakerWindow::loadFinished(const CourseResult &result)
{
    setBusy(false);
    const bool course = std::exchange(m_loadingCourse, false);
    if (result.cancelled || m_cancelAsked) {
        say(QStringLiteral("已取消。"));
        m_wave->clearPeaks();
        return;
    }
    if (!result.ok) {
        say(result.error, true);
        m_wave->clearPeaks();
        return;
    }
    const bool existing = course;
    CourseDraft draft;
    if (existing) {
        draft = m_doc.draft();
    } else {
        // A new course: named as typed, or after the file; its recording goes into the tree when saved.
        draft.name = m_doc.draft().sound.isEmpty() ? m_name->text().trimmed() : QString();
        draft.list = m_list2->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
        if (draft.name.isEmpty()) {
            const QFileInfo source(!m_recordingFile.isEmpty() ? m_recordingFile : m_wordsFile);
            draft.name = source.completeBaseName();
        }
        if (m_keyTyped && m_doc.draft().sound.isEmpty())
            draft.key = m_key->text().trimmed();
        else
            m_keyTyped = false;
        if (draft.key.isEmpty() && !draft.name.isEmpty())
            draft.key = proposeCourseKey(m_tree, draft.name);
        draft.recording = result.recording;
    }
    draft.rows = result.rows;
    m_pcm = result.pcm;
    m_wave->setContour(result.contour);
    m_doc.reset(draft, m_pcm ? m_pcm->seconds() : 0);
    m_wave->zoomToWhole();
    QString text = existing ? QStringLiteral("已打开课程“%1”：%2 行。").arg(draft.name).arg(draft.rows.size())
                            : QStringLiteral("共 %1 行。").arg(draft.rows.size());
    if (!result.notes.isEmpty())
        text += QLatin1Char(' ') + result.note();
    if (std::any_of(draft.rows.begin(), draft.rows.end(), [](const DraftRow &r) { return r.readingProposed; }))
        text += QStringLiteral(" 橙色斜体的读音由词典推测：直接修改，或按 Ctrl+Enter 确认。");
    say(text);
    updateButtons();
    m_table->setFocus();
}

void MakerWindow::openDraft(const CourseDraft &draft, const Pcm &pcm)
{
    m_pcm = std::make_shared<const Pcm>(pcm);
    m_keyTyped = !draft.sound.isEmpty();
    m_wave->clearPeaks();
    PeakBuilder builder(pcm.rate);
    m_wave->appendPeaks(builder.finish(pcm.samples.data(), pcm.samples.size()));
    m_doc.reset(draft, pcm.seconds());
    m_wave->zoomToWhole();
    updateButtons();
}

// ---- editing ------------------------------------------------------------------------------------

void MakerWindow::findAgain()
{
    if (busy() || !m_pcm || m_pcm->samples.empty())
        return;
    m_findingFrom = m_doc.undoStack().index();
    m_cancelAsked = false;
    m_progress->setRange(0, 0); // no share to show: the search says nothing until it ends
    m_progress->setFormat(QStringLiteral("正在查找单词"));
    if (m_loader.findAgain(m_pcm, m_doc.rows()))
        setBusy(true);
}

void MakerWindow::wordsFound(const CourseResult &result)
{
    m_progress->setRange(0, 100);
    setBusy(false);
    if (result.cancelled || m_cancelAsked) {
        say(QStringLiteral("已取消。"));
        return;
    }
    if (!result.ok) {
        say(result.error, true);
        return;
    }
    if (m_doc.undoStack().index() != m_findingFrom) {
        // Edited while the search ran: the edits stay, the rows found are not put over them.
        say(QStringLiteral("查找单词的时候行有了改动，找到的位置没有用上：请再按一次重新找词。"), true);
        return;
    }
    m_doc.replaceRows(result.rows, QStringLiteral("重新找词"));
    QString text = QStringLiteral("重新找到 %1 段语音。").arg(result.placement->stretches);
    if (!result.notes.isEmpty())
        text += QLatin1Char(' ') + result.note();
    say(text, result.doubtful());
}

void MakerWindow::playRow(int row)
{
    if (row < 0 || row >= m_doc.rowCount())
        return;
    const DraftRow &r = m_doc.rows()[size_t(row)];
    if (r.start < 0 || r.end <= r.start)
        return;
    QString path = m_doc.draft().recording;
    if (path.isEmpty()) {
        QString error;
        const std::optional<QString> inTree = m_tree.recording(m_doc.draft().sound, &error);
        if (!inTree) {
            say(error, true);
            return;
        }
        path = *inTree;
    }
    m_player.stop();
    m_player.open(path);
    m_player.setPosition(r.start);
    m_player.setEndMark(r.end);
    m_player.play();
}

void MakerWindow::splitRow()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const DraftRow &r = m_doc.rows()[size_t(row)];
    // At the point clicked on the waveform when it lies in the row, else in the middle.
    const double cursor = m_wave->cursorTime();
    const double at = cursor > r.start && cursor < r.end ? cursor : (r.start + r.end) / 2;
    if (!m_doc.split(row, at))
        say(QStringLiteral("这一行太短，不能拆分。"), true);
}

void MakerWindow::mergeRow()
{
    m_doc.merge(selectedRow());
}

void MakerWindow::insertRow()
{
    if (!m_doc.insert(m_doc.rowCount() == 0 ? -1 : selectedRow()))
        say(QStringLiteral("这一行后面没有空隙：请先移动标记或拆分一行。"), true);
}

void MakerWindow::deleteRow()
{
    m_doc.remove(selectedRow());
}

bool MakerWindow::handleKey(QKeyEvent *event, bool inTable)
{
    const int row = selectedRow();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        if (mods != Qt::NoModifier)
            return false;
        playRow(row);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        if (mods == Qt::ControlModifier && inTable) {
            const int column = std::clamp(m_table->currentIndex().column() + step, 0, DraftDocument::ColumnCount - 1);
            m_table->setCurrentIndex(m_model->index(std::max(0, row), column));
            return true;
        }
        if ((mods & ~Qt::ShiftModifier) != Qt::NoModifier || row < 0)
            return false;
        const bool end = mods & Qt::ShiftModifier;
        const DraftRow &r = m_doc.rows()[size_t(row)];
        const double now = end ? r.end : r.start;
        if (now >= 0)
            m_doc.moveMark(row, end, now + step * 0.010);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::ControlModifier) {
            m_doc.confirmProposed(row);
            return true;
        }
        if (mods != Qt::NoModifier)
            return false;
        if (row + 1 < m_doc.rowCount())
            selectRow(row + 1);
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::NoModifier)
            return false;
        deleteRow();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus: {
        if (inTable && mods != Qt::ControlModifier)
            return false; // typed into a cell
        const double around = row >= 0 && m_doc.rows()[size_t(row)].start >= 0 ? m_doc.rows()[size_t(row)].start
                                                                               : m_wave->timeAt(m_wave->width() / 2);
        m_wave->zoomBy(event->key() == Qt::Key_Minus ? 2.0 : 0.5, around);
        return true;
    }
    default:
        return false;
    }
}

bool MakerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_table || watched == m_wave)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys an open cell editor left to its view go by: they are the editor's.
        const QList<QWidget *> editors = m_table->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        const bool editing = std::any_of(editors.begin(), editors.end(), [](QWidget *w) { return w->isVisible(); });
        if (!editing && handleKey(key, watched == m_table))
            return true;
    }
    return SkinWindow::eventFilter(watched, event);
}

void MakerWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    SkinWindow::keyPressEvent(event);
}

// ---- saving and closing -------------------------------------------------------------------------

void MakerWindow::save()
{
    if (busy())
        return;
    takeFields();
    const CourseDraft draft = m_doc.draft();
    if (QString problem; !checkDraft(draft, &problem)) {
        say(problem, true);
        m_closeAfterSave = false;
        return;
    }
    const int savedIndex = m_doc.undoStack().index();
    m_saver.start([tree = m_tree, draft](WorkerTask &) {
        SaveOutcome o;
        o.ok = saveCourse(tree, draft, &o.notice, &o.error);
        return o;
    }, [this, draft, savedIndex](const SaveOutcome &o) { saveEnded(draft, savedIndex, o.ok, o.notice, o.error); });
    setBusy(true);
    say(QStringLiteral("正在保存……"));
}

void MakerWindow::saveEnded(const CourseDraft &draft, int savedIndex, bool ok, const QString &notice, const QString &error)
{
    setBusy(false);
    if (!ok) {
        m_closeAfterSave = false;
        say(QStringLiteral("保存没有成功，草稿仍在窗口中：%1").arg(error), true);
        return;
    }
    // What was saved is clean; an edit made while saving stays unsaved.
    if (m_doc.undoStack().index() == savedIndex)
        m_doc.markSaved();
    // From now on the course is the tree's: a new save corrects it, with the recording it has there.
    CourseDraft stored;
    if (QString ignored; loadCourse(m_tree, draft.key, &stored, &ignored))
        m_doc.setStored(stored.sound);
    m_keyTyped = true;
    QString text = notice.isEmpty() ? QStringLiteral("课程“%1”（%2）已保存。").arg(draft.name, draft.key) : notice;
    const auto proposed = std::count_if(draft.rows.begin(), draft.rows.end(), [](const DraftRow &r) { return r.readingProposed; });
    if (proposed > 0)
        text += QStringLiteral(" 其中 %1 个读音是词典推测的，还没有确认。").arg(proposed);
    say(text);
    emit courseSaved(draft.key, draft.name);
    if (m_closeAfterSave) {
        m_closeAfterSave = false;
        close();
    }
}

bool MakerWindow::askToLeave(bool closing)
{
    takeFields();
    if (!m_doc.modified())
        return true;
    QMessageBox ask(QMessageBox::Question, QStringLiteral("制作课程"),
                    QStringLiteral("课程还有没保存的修改。要先保存吗？"), QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("unsavedQuestion"));
    QPushButton *saveButton = ask.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton *dropButton = ask.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton *stayButton = ask.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    ask.setDefaultButton(saveButton);
    ask.setEscapeButton(stayButton);
    ask.exec();
    if (ask.clickedButton() == dropButton)
        return true;
    if (ask.clickedButton() == saveButton) {
        m_closeAfterSave = closing;
        save();
    }
    return false;
}

void MakerWindow::closeEvent(QCloseEvent *event)
{
    if (m_saver.running() || !askToLeave(true)) {
        event->ignore();
        return;
    }
    m_cancelAsked = true; // what a load still running gives is not put into the emptied window
    m_loader.cancel();
    m_player.stop();
    // Nothing stays for the next opening: it starts empty.
    m_doc.reset(CourseDraft(), 0);
    m_pcm.reset();
    m_wave->clearPeaks();
    m_recordingFile.clear();
    m_wordsFile.clear();
    m_keyTyped = false;
    sayWelcome();
    updateButtons();
    event->accept();
}

void MakerWindow::hideEvent(QHideEvent *event)
{
    SkinWindow::hideEvent(event);
    if (!event->spontaneous())
        returnFocusTo(m_opener);
}

} // namespace wf
