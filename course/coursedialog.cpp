#include "course/coursedialog.h"
#include "ui/widgets/fittext.h"
#include "ui/widgets/plaintext.h"
#include "core/base/settingsfile.h"
#include "core/db/lessonschema.h"
#include "ui/desktop/desktop.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/desktop/importdialog.h"
#include "ui/desktop/windowhints.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>

namespace wf {

CourseDialog::CourseDialog(const QString &caption, const DataTree &tree, Caller caller, QWidget *parent)
    : SkinWindow(QStringLiteral("kcxz"), parent, Qt::Tool)
    , m_tree(tree)
    , m_caller(std::move(caller))
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("kcxz"));
    setRoundedOutline();

    m_label1 = label(QStringLiteral("Label1"), QStringLiteral("第一课"));
    m_label2 = label(QStringLiteral("Label2"), QStringLiteral("1"));
    m_label2->hide();
    m_label3 = label(QStringLiteral("Label3"));
    m_label3->hide();
    m_note = label(QStringLiteral("note"));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(look(m_note->objectName()).colour().name()));

    ImportDialog progress(this);
    if (QString error; !m_db.open(tree.wordDatabase(), progress.callback(), &error))
        say(error);
    else if (!m_db.importDoubts().isEmpty())
        say(m_db.importDoubts());
    progress.finish(m_db.importDoubts());
    m_list1 = makeList(FirstCourseList);
    m_list2 = makeList(SecondCourseList);
    fillLists();

    connect(button(QStringLiteral("btn(0)")), &ButtonEx::Click, this, &CourseDialog::confirm);
    connect(button(QStringLiteral("btn(1)")), &ButtonEx::Click, this, &CourseDialog::help);
    connect(button(QStringLiteral("btn(2)")), &ButtonEx::Click, this, &CourseDialog::cancel);
    ButtonEx *maker = button(QStringLiteral("btn(3)"));
    connect(maker, &ButtonEx::Click, this, &CourseDialog::makeCourse);
    maker->setVisible(bool(m_caller.makeCourse));
    // Reading order: the two lists, then the buttons of the bottom row from the left.
    setTabChain({m_list1, m_list2, maker, button(QStringLiteral("btn(0)")), button(QStringLiteral("btn(1)")),
                 button(QStringLiteral("btn(2)"))});
}

QTreeWidget *CourseDialog::makeList(const QString &listId)
{
    auto *list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("List") + listId);
    placeControl(list);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("日文"), QStringLiteral("中文"), QStringLiteral("中文")});
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Key and number ride along in columns 2 and 3, out of view.
    list->setColumnHidden(1, true);
    list->setColumnHidden(2, true);
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { take(item); });
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { take(item); });
    // The arrow keys choose as a click does: 当前课程 follows the row they reach.
    connect(list, &QTreeWidget::currentItemChanged, this, [this, list](QTreeWidgetItem *item) {
        if (item && list->hasFocus())
            take(item);
    });
    return list;
}

void CourseDialog::fillList(QTreeWidget *list, const QString &listId)
{
    list->clear();
    QString error;
    if (m_db.isOpen() && m_db.courseQuery(listId, &error)) {
        for (m_db.moveFirst(); !m_db.atEnd(); m_db.moveNext()) {
            auto *item = new QTreeWidgetItem(list, {cappedText(m_db.field(columnName(CourseColumn::Kecheng))),
                                                    m_db.field(columnName(CourseColumn::Kb)),
                                                    m_db.field(columnName(CourseColumn::Time))});
            // The candidate stays chosen across a new reading of the lists.
            if (m_picked && item->text(1) == candidateKey())
                list->setCurrentItem(item);
        }
    } else if (m_db.isOpen()) {
        say(error);
    }
}

void CourseDialog::fillLists()
{
    fillList(m_list1, FirstCourseList);
    fillList(m_list2, SecondCourseList);
}

void CourseDialog::take(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // One candidate at a time: the other list's row no longer looks chosen.
    QTreeWidget *other = item->treeWidget() == m_list1 ? m_list2 : m_list1;
    other->clearSelection();
    other->setCurrentItem(nullptr);
    setCandidate(item->text(1), item->text(2), item->text(0));
    m_picked = true;
    say({});
}

void CourseDialog::setCandidate(const QString &key, const QString &number, const QString &name)
{
    m_key = key;
    m_label2->setText(number);
    m_label3->setText(name);
    // 当前课程 names the course as the learner knows it, never by its key; a long name is cut to
    // the label, and its tip holds the whole of it.
    const QString shown = name.isEmpty() ? key : name;
    m_label1->setText(fittedText(shown, m_label1->font(), m_label1->width()));
    m_label1->setToolTip(plainToolTip(shown));
    m_label1->setAccessibleName(QStringLiteral("当前课程：%1").arg(shown));
}

QString CourseDialog::candidateKey() const { return m_key; }
QString CourseDialog::shownCandidate() const { return m_label1->text(); }
QString CourseDialog::candidateNumber() const { return m_label2->text(); }
QString CourseDialog::candidateName() const { return m_label3->text(); }
QString CourseDialog::note() const { return m_note->text(); }

void CourseDialog::say(const QString &text)
{
    m_note->setText(text);
    m_note->setToolTip(plainToolTip(text));
}

CourseDialog::Caller CourseDialog::callerFor(QWidget *window, Effects &effects,
                                             std::function<void(const QString &key, const QString &name)> take)
{
    Caller caller;
    caller.mainWindow = window;
    caller.effect = [&effects](Effect effect) { effects.play(effect); };
    caller.takeCourse = std::move(take);
    caller.endProgram = [window] { window->close(); };
    return caller;
}

void CourseDialog::showForCaller(const QString &currentKey, const QString &currentName)
{
    fillLists();
    // Until the learner clicks a course, the candidate is the course the caller shows now.
    if (!m_picked && !currentKey.isEmpty()) {
        QString number;
        for (QTreeWidget *list : {m_list1, m_list2}) {
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                if (list->topLevelItem(i)->text(1) == currentKey)
                    number = list->topLevelItem(i)->text(2);
            }
        }
        setCandidate(currentKey, number.isEmpty() ? m_label2->text() : number, currentName);
    }
    if (m_caller.mainWindow) {
        m_caller.mainWindow->setEnabled(false);
        // Owned by the window it disables, so that it stays above it.
        ownWindow(this, m_caller.mainWindow);
    }
    centreOnScreen();
    show();
    raise();
    activateWindow();
}

void CourseDialog::leave()
{
    if (m_caller.mainWindow)
        m_caller.mainWindow->setEnabled(true);
    hide();
    returnFocusTo(m_caller.mainWindow);
}

void CourseDialog::confirm()
{
    if (m_caller.effect)
        m_caller.effect(Effect::Click);
    // Before any course was clicked the labels hold no course: storing them would make "第一课"
    // the course key.
    if (!m_picked) {
        say(QStringLiteral("请先在列表中点选一个课程，再点确定。"));
        return;
    }
    SettingsFile settings(m_tree.settingsFile());
    QString why;
    const bool stored = storeCourse(settings, candidateKey(), candidateNumber(), candidateName(), &why);
    if (m_caller.takeCourse)
        m_caller.takeCourse(candidateKey(), candidateName());
    leave();
    if (!stored)
        emit problem(QStringLiteral("课程已切换，但无法保存到设置文件：%1").arg(why));
}

void CourseDialog::help()
{
    if (m_caller.effect)
        m_caller.effect(Effect::Click);
    say(QString());
    openHelpFile(m_tree, this, [this](const QString &problem) { say(problem); });
}

void CourseDialog::cancel()
{
    if (m_caller.effect)
        m_caller.effect(Effect::Click);
    leave();
}

void CourseDialog::setMakeCourse(std::function<void()> open)
{
    m_caller.makeCourse = std::move(open);
    button(QStringLiteral("btn(3)"))->setVisible(bool(m_caller.makeCourse));
}

void CourseDialog::makeCourse()
{
    if (m_caller.effect)
        m_caller.effect(Effect::Click);
    leave();
    if (m_caller.makeCourse)
        m_caller.makeCourse();
}

void CourseDialog::closeEvent(QCloseEvent *event)
{
    // Hiding never comes here: only the system closes the window (the window manager's close
    // button, Alt+F4, the end of the session), and that ends the program.
    event->accept();
    if (m_caller.mainWindow)
        m_caller.mainWindow->setEnabled(true);
    if (m_caller.endProgram)
        m_caller.endProgram();
}

void CourseDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        cancel();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        confirm();
    else
        SkinWindow::keyPressEvent(event);
}

} // namespace wf
