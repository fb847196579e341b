#include "ui/skin/skinnedpanel.h"
#include "ui/widgets/plaintext.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"

namespace wf {

SkinnedPanel::SkinnedPanel(const QString &formName, QWidget *parent)
    : SkinnedWidget(formName, parent)
{
}

QLabel *SkinnedPanel::label(const QString &name, const QFont &font, const QColor &color, const QString &text)
{
    auto *l = plainLabel(new QLabel(text, this));
    l->setObjectName(name);
    placeControl(l);
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    if (color.isValid()) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, color);
        l->setPalette(pal);
    }
    return l;
}

QCheckBox *SkinnedPanel::checkBox(const QString &name, const QString &caption, bool ticked, const QColor &background,
                                  const QFont &font)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(name);
    box->setFont(font);
    box->setChecked(ticked);
    box->setCursor(pointingHandCursor());
    // The panel's picture shows through around the box; on a dark one the caption is light. The
    // box itself keeps its light face, so that it is seen ticked and clear alike.
    box->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = box->palette();
    if (background.isValid() && background.lightness() < 128)
        pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    const QRect place = skin().place(name);
    box->adjustSize();
    box->move(place.topLeft());
    if (!place.isEmpty())
        box->setFixedSize(place.size());
    return box;
}

QPixmap SkinnedPanel::dataPicture(const QString &path, const std::function<void(const QString &)> &report)
{
    auto it = m_pictures.constFind(path);
    if (it != m_pictures.constEnd())
        return *it;
    QPixmap picture(path);
    if (picture.isNull() && report)
        report(QStringLiteral("图片 %1 无法读取。").arg(QDir::toNativeSeparators(path)));
    m_pictures.insert(path, picture);
    return picture;
}

} // namespace wf
