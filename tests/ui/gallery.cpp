// Writes a screenshot of every window skin (background with its buttons placed from the
// description, and the extra pictures) into the folder given on the command line:
//   skin_gallery <output folder>
// Also shows a row of every check box look and the radio button images, the strip with a word on
// its three lines, and sample Japanese and Chinese text in every font the windows use.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <cstdio>

#include "core/base/datatree.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/skin/skinform.h"
#include "ui/widgets/xpcheckbox.h"
#include "ui/widgets/xpradiobutton.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: skin_gallery <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    wf::installFontSubstitutes();
    int problems = 0;

    const QStringList forms = QDir(wf::skinDir()).entryList({QStringLiteral("*.skin")});
    for (const QString &file : forms) {
        const QString name = file.chopped(5);
        const wf::SkinForm form = wf::SkinForm::load(name);
        QWidget window;
        window.setFixedSize(form.size());
        auto *background = new QLabel(&window);
        background->setPixmap(form.background());
        background->setGeometry(QRect(QPoint(), form.size()));
        for (const QString &pic : form.pictureNames()) {
            auto *label = new QLabel(&window);
            label->setPixmap(form.picture(pic));
            label->move(form.pictureAt(pic));
            label->adjustSize();
            // Show the pressed look beside its button (shifted down) so both can be seen.
            label->move(label->pos() + QPoint(0, 26));
        }
        form.placeButtons(&window);
        if (name == QLatin1String("strip")) {
            // A word on the strip's three lines, where the strip window puts them.
            const char *lines[] = {"勉強します", "[べんきょうします]", "学习"};
            for (int i = 0; i < 3; ++i) {
                auto *line = new QLabel(QString::fromUtf8(lines[i]), &window);
                line->setFont(form.look(QStringLiteral("textline(%1)").arg(i)).font());
                line->setGeometry(form.place(QStringLiteral("textline(%1)").arg(i)));
            }
        }
        if (name == QLatin1String("maker")) {
            // The note line as the course maker fills it after loading.
            auto *note = new QLabel(QString::fromUtf8("共 24 行。橙色斜体的读音由词典推测：直接修改，或按 Ctrl+Enter 确认。"), &window);
            note->setFont(form.look(QStringLiteral("tishi")).font());
            note->setGeometry(form.place(QStringLiteral("tishi")));
        }
        if (!form.problem().isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(form.problem()));
            ++problems;
        }
        window.grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Check box looks and radio images, enlarged four times.
    QImage sheet(160 * 4 + 20, (14 * 15 + 30) * 4 / 2, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        p.scale(2, 2);
        for (int look = 0; look < 14; ++look)
            p.drawImage(4, 4 + look * 15, wf::XpCheckBox::lookStrip(look));
        for (int i = 0; i < 8; ++i)
            p.drawImage(4 + i * 15, 4 + 14 * 15 + 4, wf::XpRadioButton::stateImage(i));
    }
    sheet.save(out + QStringLiteral("/looks.png"));

    // The controls on a panel, in their usual states.
    QWidget panel;
    panel.setFixedSize(420, 90);
    panel.setAutoFillBackground(true);
    const char *captions[] = {"显示日语", "显示中文", "显示发音"};
    for (int i = 0; i < 3; ++i) {
        auto *box = new wf::XpCheckBox(&panel);
        box->setFont(wf::cjkFont(QStringLiteral("宋体"), 10.5));
        box->setCaption(QString::fromUtf8(captions[i]));
        box->setGeometry(8 + 80 * i, 8, 73, 17);
        box->setValue(i);
    }
    auto *disabled = new wf::XpCheckBox(&panel);
    disabled->setFont(wf::cjkFont(QStringLiteral("宋体"), 10.5));
    disabled->setCaption(QStringLiteral("不可用"));
    disabled->setGeometry(248, 8, 73, 17);
    disabled->setValue(1);
    disabled->setEnabled(false);
    const char *radios[] = {"基本课文", "应用课文", "词组单词"};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new wf::XpRadioButton(&panel);
        radio->setFont(wf::cjkFont(QStringLiteral("宋体"), 14.25));
        radio->setBackColor(0xF4EBD7);
        radio->setCaption(QString::fromUtf8(radios[i]));
        radio->setGeometry(8 + 130 * i, 40, 120, 25);
        radio->setValue(i == 1);
    }
    panel.grab().save(out + QStringLiteral("/controls.png"));

    // Every font of the windows with Japanese (kanji and kana) and Chinese text.
    QWidget fonts;
    fonts.setFixedSize(640, 4 * 34 + 8);
    fonts.setAutoFillBackground(true);
    const struct { const char *family; double points; bool bold; } faces[] = {
        {"宋体", 10.5, false}, {"宋体", 12, true}, {"仿宋_GB2312", 14.25, true}, {"黑体", 12, false}};
    for (int i = 0; i < 4; ++i) {
        const auto &f = faces[i];
        auto *sample = new QLabel(&fonts);
        sample->setFont(wf::cjkFont(QString::fromUtf8(f.family), f.points, f.bold));
        sample->setText(QStringLiteral("%1 %2pt：私は学生です【わたしはがくせいです】我是学生")
                            .arg(QString::fromUtf8(f.family))
                            .arg(f.points));
        sample->setGeometry(8, 8 + 34 * i, 624, 30);
    }
    fonts.grab().save(out + QStringLiteral("/fonts.png"));
    return problems == 0 ? 0 : 1;
}
