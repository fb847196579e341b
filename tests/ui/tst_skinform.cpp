#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/skin/picturecache.h"
#include "ui/skin/noteline.h"
#include "ui/skin/skinform.h"
#include "ui/skin/skinnedwidget.h"
#include "ui/widgets/xpcheckbox.h"
#include "ui/widgets/xpradiobutton.h"

using wf::SkinForm;

namespace {

// A description that spells some keys in other cases and writes some values equal to their
// defaults; a saved copy must keep the rest and leave the defaults out.
const char *description = R"(# test window
[Form]
Name=sample
Size=300,200
Background=none.png

[ButtonEx go]
Left=10
Top=20
Width=80
Height=30
Tip=Start now
Label=Go
appearance=1
CAPTION=&Go
Value=1
style=1
forecolor=&H000000FF&
TransparentColor=0xFF0000
Enabled=False
WhatsThisHelpID=7
Font=宋体,10.5,bold

[control tip]
left=4
TOP=170
Width=292
Height=17

[Control box]
Left=120
Top=24
)";

QStringList keysOf(const wf::PropertyBag &bag)
{
    QStringList keys;
    for (const auto &e : bag.entries())
        keys << e.first.toLower();
    return keys;
}

} // namespace

class TestSkinForm : public QObject
{
    Q_OBJECT
private slots:
    // A picture named for a format Qt reads itself is read without loading an image format plugin
    // (each would be loaded only to be asked, the JPEG one with its library); one whose name does
    // not say what it holds is still read, and one that holds no picture is refused with a reason.
    // The pictures are written as bytes: Qt's writers load the plugins too.
    void picturesAreReadWithoutFormatPlugins()
    {
        const auto pluginsMapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
        };
        if (pluginsMapped()) // first of the tests, so that none has read or written a picture before
            QSKIP("an image format plugin was loaded before this test");
        QTemporaryDir dir;
        const auto write = [&](const char *name, const QByteArray &bytes) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        // 2 x 1 pixels, 24 bits, rows of 8 bytes: blue-green-red.
        const QByteArray bmp = QByteArray::fromHex("424d3e000000000000003600000028000000020000000100000001001800000000000800000000000000000000000000000000000000"
                                                   "5aa01e5aa01e0000");
        const QByteArray xpm = "/* XPM */\nstatic char *p[] = {\"2 1 1 1\", \"a c #1EA05A\", \"aa\"};\n";
        QFile skinPicture(QStringLiteral(WF_BIN_DIR "/skin/main_background.png"));
        QVERIFY(skinPicture.open(QIODevice::ReadOnly));
        const QByteArray png = skinPicture.readAll();
        QVERIFY(write("face.bmp", bmp) && write("face.xpm", xpm) && write("face.png", png) && write("png.bmp", png)
                && write("bmp.png", bmp) && write("junk.png", "not a picture"));
        for (const char *name : {"face.bmp", "face.xpm", "face.png"}) {
            QString error;
            const QImage read = wf::PictureCache::image(dir.filePath(QString::fromLatin1(name)), &error);
            QVERIFY2(!read.isNull() && error.isEmpty(), name);
            if (QByteArray(name) != "face.png")
                QCOMPARE(read.pixelColor(1, 0), QColor(0x1E, 0xA0, 0x5A));
            QVERIFY2(!pluginsMapped(), name);
        }
        QCOMPARE(wf::PictureCache::image(dir.filePath(QStringLiteral("face.png"))).size(), QSize(1024, 768));
        QCOMPARE(wf::PictureCache::image(dir.filePath(QStringLiteral("png.bmp"))).size(), QSize(1024, 768));
        QCOMPARE(wf::PictureCache::image(dir.filePath(QStringLiteral("bmp.png"))).pixelColor(0, 0), QColor(0x1E, 0xA0, 0x5A));
        QString error;
        QVERIFY(wf::PictureCache::image(dir.filePath(QStringLiteral("junk.png")), &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    void initTestCase() { wf::installFontSubstitutes(); }

    void buttonPropertiesRoundTrip()
    {
        const SkinForm form = SkinForm::fromText(QString::fromUtf8(description), QStringLiteral("."));
        QWidget window;
        const auto buttons = form.placeButtons(&window);
        wf::ButtonEx *go = buttons.value(QStringLiteral("go"));
        QVERIFY(go);
        QCOMPARE(go->objectName(), QStringLiteral("go"));
        QCOMPARE(go->geometry(), QRect(10, 20, 80, 30));
        QCOMPARE(go->toolTip(), QStringLiteral("Start now"));
        QCOMPARE(go->caption(), QStringLiteral("&Go"));
        QCOMPARE(go->style(), 1);
        QCOMPARE(go->foreColor(), 0xFF);
        QVERIFY(!go->isEnabled());
        QCOMPARE(go->font().pixelSize(), 14);

        const wf::PropertyBag saved = go->writeProperties();
        QCOMPARE(keysOf(saved), (QStringList{"caption", "enabled", "forecolor", "font", "style",
                                             "whatsthishelpid"}));
        const QString text = form.toText(buttons);
        QVERIFY(!text.contains(QLatin1String("Appearance"), Qt::CaseInsensitive));
        QVERIFY(!text.contains(QLatin1String("TransparentColor")));
        QVERIFY2(text.contains(QStringLiteral("Font=宋体,10.5,bold")), qPrintable(text)); // the name asked for, not the one installed

        // Reading the saved text gives the same button again.
        const SkinForm again = SkinForm::fromText(text, QStringLiteral("."));
        QWidget window2;
        const auto buttons2 = again.placeButtons(&window2);
        QCOMPARE(again.toText(buttons2), text);
        QCOMPARE(buttons2.value(QStringLiteral("go"))->font(), go->font());
        // The places of the other controls: a rectangle, or a point when only Left and Top are given.
        for (const SkinForm &f : {form, again}) {
            QCOMPARE(f.place(QStringLiteral("tip")), QRect(4, 170, 292, 17));
            QCOMPARE(f.place(QStringLiteral("box")), QRect(120, 24, 0, 0));
            QCOMPARE(f.placeAt(QStringLiteral("Box")), QPoint(120, 24));
            QVERIFY2(f.problem().isEmpty(), qPrintable(f.problem()));
        }
    }

    // A place that is missing or cannot be read is named in the problem list; the place then comes
    // from the description built into the program when it has one, and is empty otherwise.
    void unreadablePlacesAreReported_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("named");
        QTest::newRow("missing") << QString() << QRect() << "no place for the control tishilabel";
        QTest::newRow("letters") << "[Control tishilabel]\nLeft=ab\nTop=2\nWidth=3\nHeight=4\n" << QRect()
                                 << "tishilabel unreadably (Left=ab Top=2 Width=3 Height=4)";
        QTest::newRow("no top") << "[Control tishilabel]\nLeft=1\n" << QRect() << "tishilabel unreadably";
        QTest::newRow("width alone") << "[Control tishilabel]\nLeft=1\nTop=2\nWidth=3\n" << QRect()
                                     << "tishilabel unreadably";
        QTest::newRow("negative size") << "[Control tishilabel]\nLeft=1\nTop=2\nWidth=-3\nHeight=4\n" << QRect()
                                       << "tishilabel unreadably";
        // An older skin of the main window: the built-in description still knows the place.
        QTest::newRow("older main skin") << "[Form]\nName=main\n" << QRect(256, 712, 681, 17)
                                         << "no place for the control tishilabel";
    }

    void unreadablePlacesAreReported()
    {
        QFETCH(QString, entry);
        QFETCH(QRect, place);
        QFETCH(QString, named);
        const SkinForm form = SkinForm::fromText(entry + "[Control other]\nLeft=1\nTop=2\n", QStringLiteral("."));
        for (int asked = 0; asked < 2; ++asked)
            QCOMPARE(form.place(QStringLiteral("tishilabel")), place);
        QCOMPARE(form.place(QStringLiteral("other")), QRect(1, 2, 0, 0));
        QVERIFY2(form.problem().contains(named), qPrintable(form.problem()));
        QCOMPARE(form.problem().count(QLatin1String("tishilabel")), 1); // said once, however often asked
    }

    // A control's entry carries its look beside its place: font, colours, alignment.
    void controlLooksAreRead_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("font");  // fontText of the font, empty: none given
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("back");
        QTest::addColumn<int>("align");
        QTest::newRow("nothing") << "" << "" << QColor() << QColor() << 0;
        QTest::newRow("bold font and colour") << "Font=宋体,10.5,bold\nColor=#C00000" << "宋体,10.5,bold"
                                              << QColor(192, 0, 0) << QColor() << 0;
        QTest::newRow("see-through back") << "BackColor=#E6FFFFFF" << "" << QColor() << QColor(255, 255, 255, 230) << 0;
        QTest::newRow("two alignments") << "Align=hcenter top" << "" << QColor() << QColor()
                                        << int(Qt::AlignHCenter | Qt::AlignTop);
        QTest::newRow("bars and case") << "align=Left|VCenter" << "" << QColor() << QColor()
                                       << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("centre") << "Align=center" << "" << QColor() << QColor() << int(Qt::AlignCenter);
        QTest::newRow("unreadable colour and font") << "Color=tealish\nFont=宋体" << "" << QColor() << QColor() << 0;
    }
    void controlLooksAreRead()
    {
        QFETCH(QString, keys);
        QFETCH(QString, font);
        QFETCH(QColor, color);
        QFETCH(QColor, back);
        QFETCH(int, align);
        const SkinForm form = SkinForm::fromText("[Control c]\nLeft=1\nTop=2\nWidth=30\nHeight=40\n" + keys, {});
        QCOMPARE(form.place(QStringLiteral("c")), QRect(1, 2, 30, 40));
        const SkinForm::Look look = form.look(QStringLiteral("c"));
        QCOMPARE(look.font() != QFont(), !font.isEmpty());
        if (!font.isEmpty()) {
            QCOMPARE(wf::fontText(look.font()), font);
            QCOMPARE(look.font(), wf::cjkFont(QStringLiteral("宋体"), 10.5, true));
        }
        QCOMPARE(look.colour(), color);
        QCOMPARE(look.colour(QStringLiteral("BackColor")), back);
        QCOMPARE(int(look.alignment()), align);
        // The look goes out with the place when the description is written again.
        const SkinForm again = SkinForm::fromText(form.toText(), {});
        QCOMPARE(again.look(QStringLiteral("c")).keys.entries(), look.keys.entries());
        QCOMPARE(again.place(QStringLiteral("c")), QRect(1, 2, 30, 40));
    }

    void colourListsKeepTheirOrder()
    {
        const SkinForm form = SkinForm::fromText("[Control plot]\nLeft=0\nTop=0\nSeriesColor=#010203, #040506,bad,#070809\n", {});
        QCOMPARE(form.look(QStringLiteral("plot")).colours(QStringLiteral("SeriesColor")),
                 (QList<QColor>{QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9)}));
        QVERIFY(form.look(QStringLiteral("plot")).colours(QStringLiteral("RowColor")).isEmpty());
    }

    // The bands the skin generator draws are described places: read, written again, and looked up
    // in the built-in description when an edited skin lacks one; an unknown band is named.
    void bandsArePlacesOfTheBackground()
    {
        const SkinForm form = SkinForm::fromText("[Form]\nName=ceshipic\n[Band optionband]\nLeft=1\nTop=2\nWidth=3\nHeight=4\n"
                                                 "[Band broken]\nLeft=1\nTop=2\n", {});
        QCOMPARE(form.band(QStringLiteral("OptionBand")), QRect(1, 2, 3, 4));
        QVERIFY2(form.problem().contains(QLatin1String("band broken")), qPrintable(form.problem()));
        QCOMPARE(SkinForm::fromText(form.toText(), {}).band(QStringLiteral("optionband")), QRect(1, 2, 3, 4));
        const SkinForm builtIn = SkinForm::loadFile(QStringLiteral(":/wf/skin/ceshipic.skin"));
        QVERIFY(!builtIn.band(QStringLiteral("countercard")).isEmpty());
        QCOMPARE(form.band(QStringLiteral("countercard")), builtIn.band(QStringLiteral("countercard")));
        QCOMPARE(form.band(QStringLiteral("nosuchband")), QRect());
        QVERIFY2(form.problem().contains(QLatin1String("no band nosuchband")), qPrintable(form.problem()));
        // Every band of the shipped skin lies inside its window.
        for (const QString &name : QDir(QStringLiteral(":/wf/skin")).entryList({QStringLiteral("*.skin")})) {
            const SkinForm shipped = SkinForm::loadFile(QStringLiteral(":/wf/skin/") + name);
            const QString text = shipped.toText();
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                if (!line.startsWith(QLatin1String("[Band ")))
                    continue;
                const QString band = line.mid(6).chopped(1);
                QVERIFY2(QRect(QPoint(0, 0), shipped.size()).contains(shipped.band(band)), qPrintable(name + " " + band));
            }
            QVERIFY2(shipped.problem().isEmpty(), qPrintable(shipped.problem()));
        }
    }

    // A control's BackColor is the colour of the picture behind it (a check box on a dark band
    // draws a light caption, a frame fills its place with it): the built pictures agree.
    void backColoursMatchTheBuiltPictures_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        const std::pair<const char *, const char *> rows[] = {
            {"ceshipic", "xuanzecheck1"}, {"ceshipic", "luancheck"},   {"tingxiepic", "tingxiecheck1"},
            {"tingxiepic", "duyincheck"}, {"tingxiepic", "lxfycheck"}, {"gamepic", "gmlxcheck"},
            {"main", "Picture2"},         {"main", "fayinframe"}};
        for (const auto &[form, control] : rows)
            QTest::addRow("%s %s", form, control) << QString::fromLatin1(form) << QString::fromLatin1(control);
    }
    void backColoursMatchTheBuiltPictures()
    {
        QFETCH(QString, form);
        QFETCH(QString, control);
        wf::setSkinDir(QStringLiteral(WF_BIN_DIR "/skin"));
        const SkinForm skin = SkinForm::load(form);
        const QImage picture = skin.background().toImage();
        wf::setSkinDir({});
        const QColor back = skin.look(control).colour(QStringLiteral("BackColor"));
        QVERIFY(back.isValid());
        const QRect place = skin.place(control);
        const QPoint inside = place.topLeft() + QPoint(2, 2);
        QCOMPARE(picture.pixelColor(inside).rgb(), back.rgb());
    }

    // An older or edited skin: a key its entry gives wins, one it lacks comes from the built-in
    // description, and the skinned widget puts both on the control.
    void lookKeysMissingComeFromTheBuiltInDescription()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("score.skin")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Form]\nName=score\nSize=641,494\n[Control keepnote]\nLeft=10\nTop=20\nWidth=300\nHeight=40\n"
                "Color=#102030\n");
        f.close();
        wf::setSkinDir(dir.path());
        wf::SkinnedWidget window(QStringLiteral("score"));
        wf::setSkinDir({});
        const SkinForm builtIn = SkinForm::loadFile(QStringLiteral(":/wf/skin/score.skin"));
        const SkinForm::Look builtInLook = builtIn.look(QStringLiteral("keepnote"));
        QVERIFY(builtInLook.hasFont());
        const SkinForm::Look look = window.look(QStringLiteral("keepnote"));
        QCOMPARE(look.colour(), QColor(0x10, 0x20, 0x30));
        QCOMPARE(look.font(), builtInLook.font());
        QCOMPARE(look.colour(QStringLiteral("FailColor")), builtInLook.colour(QStringLiteral("FailColor")));

        wf::NoteLine *note = window.noteLine(QStringLiteral("keepnote"));
        QCOMPARE(note->geometry(), QRect(10, 20, 300, 40));
        QCOMPARE(note->font(), builtInLook.font());
        QCOMPARE(int(note->alignment()), int(builtInLook.alignment()));
        QCOMPARE(note->textFormat(), Qt::PlainText);
        note->say(QStringLiteral("<b>已保存</b>"), wf::NoteLine::Tone::News);
        QCOMPARE(note->palette().color(QPalette::WindowText), QColor(0x10, 0x20, 0x30));
        QCOMPARE(note->text(), QStringLiteral("<b>已保存</b>")); // shown as written, never as markup
        note->say(QStringLiteral("没有成功"), wf::NoteLine::Tone::Failure);
        QCOMPARE(note->palette().color(QPalette::WindowText), builtInLook.colour(QStringLiteral("FailColor")));
        QCOMPARE(note->tone(), wf::NoteLine::Tone::Failure);
    }

    // A skin folder whose description lacks a button the window asks for: the window gets a plain
    // button with the built-in label and place, and its problem list names the button. The window
    // takes the size this description gives, not the built-in one.
    void missingButtonTakesBuiltInPlace()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("main.skin")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Form]\nSize=1000,750\n");
        f.close();
        wf::setSkinDir(dir.path());
        wf::SkinnedWidget window(QStringLiteral("main"));
        wf::setSkinDir({});
        QCOMPARE(window.size(), QSize(1000, 750));
        wf::ButtonEx *help = window.button(QStringLiteral("helpbtn"));
        QCOMPARE(help->geometry(), QRect(921, 6, 19, 18));
        QCOMPARE(help->caption(), QStringLiteral("?"));
        QCOMPARE(window.button(QStringLiteral("helpbtn")), help);
        QVERIFY2(window.skinProblem().contains(QLatin1String("no button helpbtn")), qPrintable(window.skinProblem()));
        QCOMPARE(window.button(QStringLiteral("nosuchbtn"))->caption(), QStringLiteral("nosuchbtn"));
    }

    void choicePropertiesRoundTrip()
    {
        QWidget host;
        wf::XpCheckBox box(&host);
        QVERIFY(box.writeProperties().isEmpty()); // a new box holds only defaults
        wf::PropertyBag bag;
        bag.set(QStringLiteral("caption"), QStringLiteral("显示日语"));
        bag.set(QStringLiteral("VALUE"), QStringLiteral("2"));
        bag.set(QStringLiteral("CheckBoxLook"), QStringLiteral("0"));
        bag.set(QStringLiteral("BackColor"), QStringLiteral("0x00F4EBD7"));
        box.readProperties(bag);
        QCOMPARE(box.value(), 2);
        QCOMPARE(keysOf(box.writeProperties()), (QStringList{"value", "caption", "backcolor"}));
        wf::XpCheckBox copy(&host);
        copy.readProperties(box.writeProperties());
        QCOMPARE(copy.caption(), box.caption());
        QCOMPARE(copy.backColor(), qint64(0xF4EBD7));

        wf::XpRadioButton radio(&host);
        wf::PropertyBag r;
        r.set(QStringLiteral("Group"), QStringLiteral("True"));
        r.set(QStringLiteral("Caption"), QStringLiteral("基本课文"));
        r.set(QStringLiteral("Enabled"), QStringLiteral("True"));
        radio.readProperties(r);
        QVERIFY(radio.group());
        QCOMPARE(keysOf(radio.writeProperties()), (QStringList{"group", "caption"}));
    }

    void missingSkinStillGivesButtons()
    {
        QTemporaryDir empty;
        wf::setSkinDir(empty.path());
        const SkinForm form = SkinForm::load(QStringLiteral("main"));
        wf::setSkinDir({});
        QVERIFY(form.problem().contains(QLatin1String("main.skin")));
        QCOMPARE(form.size(), QSize(1024, 768));
        QCOMPARE(form.background().size(), QSize(1024, 768));
        QWidget window;
        const auto buttons = form.placeButtons(&window);
        QCOMPARE(buttons.size(), 21);
        wf::ButtonEx *browse = buttons.value(QStringLiteral("mianbtn(0)"));
        QVERIFY(browse);
        QCOMPARE(browse->caption(), QStringLiteral("逐词浏览"));
        QCOMPARE(browse->geometry(), QRect(48, 88, 71, 108));
        QCOMPARE(browse->appearance(), 0);

        const SkinForm none = SkinForm::load(QStringLiteral("no-such-window"));
        QVERIFY(!none.problem().isEmpty());
        QVERIFY(none.placeButtons(&window).isEmpty());
    }

    void missingPictureIsNamed()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("w.skin")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Form]\nSize=100,50\n[ButtonEx b]\nLeft=1\nTop=2\nWidth=40\nHeight=20\nLabel=OK\n"
                "Appearance=2\nCaption=\nSkinUp=gone.png\n");
        f.close();
        const SkinForm form = SkinForm::loadFile(f.fileName());
        QWidget window;
        const auto buttons = form.placeButtons(&window);
        QVERIFY(form.problem().contains(QLatin1String("gone.png")));
        QCOMPARE(buttons.value(QStringLiteral("b"))->caption(), QStringLiteral("OK"));
        QCOMPARE(buttons.value(QStringLiteral("b"))->size(), QSize(40, 20));
    }

    // A FIFO in place of a skin description or of a picture (a reader would wait on it for good)
    // is refused at once and named; the window is built without it.
    void fifosInTheSkinAreRefused()
    {
        QTemporaryDir dir;
        for (const char *name : {"w.skin", "face.png"})
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(), 0600), 0);
        const SkinForm fifoForm = SkinForm::loadFile(dir.filePath(QStringLiteral("w.skin")));
        QVERIFY2(fifoForm.problem().contains(QStringLiteral("不是普通文件")), qPrintable(fifoForm.problem()));

        const SkinForm form = SkinForm::fromText(QStringLiteral("[Form]\nSize=100,50\n[ButtonEx b]\nLeft=1\nTop=2\n"
                                                                "Width=40\nHeight=20\nAppearance=2\nSkinUp=face.png\n"),
                                                 dir.path());
        QWidget window;
        QCOMPARE(form.placeButtons(&window).size(), 1);
        QVERIFY2(form.problem().contains(QStringLiteral("face.png")), qPrintable(form.problem()));
        QString error;
        QVERIFY(wf::PictureCache::image(dir.filePath(QStringLiteral("face.png")), &error).isNull());
        QVERIFY2(error.contains(QStringLiteral("不是普通文件")), qPrintable(error));
    }

    // Every window and button asking for a skin picture shares one decoded copy; a picture that
    // changed on disk (the skin editor saved it) is read again.
    void picturesAreDecodedOncePerProcess()
    {
        QTemporaryDir dir;
        auto writePicture = [&](int width) {
            QImage image(width, 20, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            return image.save(dir.filePath(QStringLiteral("face.png")));
        };
        QVERIFY(writePicture(40));
        const QString text = QStringLiteral("[Form]\nSize=100,50\n[ButtonEx b]\nLeft=1\nTop=2\nWidth=40\nHeight=20\n"
                                            "Appearance=2\nSkinUp=face.png\nSkinOver=face.png\nMouseIcon=face.png,6,0\n");
        const int before = wf::PictureCache::decodes();
        for (int i = 0; i < 3; ++i) {
            const SkinForm form = SkinForm::fromText(text, dir.path());
            QWidget window;
            QCOMPARE(form.placeButtons(&window).size(), 1);
            QVERIFY2(form.problem().isEmpty(), qPrintable(form.problem()));
        }
        QCOMPARE(wf::PictureCache::decodes() - before, 1);

        QVERIFY(writePicture(30)); // another size on disk
        QCOMPARE(wf::PictureCache::image(dir.filePath(QStringLiteral("face.png"))).width(), 30);
        QCOMPARE(wf::PictureCache::decodes() - before, 2);

        QString error;
        QVERIFY(wf::PictureCache::image(dir.filePath(QStringLiteral("gone.png")), &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    // The buttons that show the same picture as their pointer, with the same hot spot, share one
    // cursor (made once, one for the display to hold); another hot spot is a cursor of its own.
    void buttonsShareTheirPointer()
    {
        QTemporaryDir dir;
        QImage hand(16, 16, QImage::Format_ARGB32);
        hand.fill(Qt::transparent);
        hand.setPixelColor(6, 0, Qt::black);
        QVERIFY(hand.save(dir.filePath(QStringLiteral("hand.png"))));
        QString text = QStringLiteral("[Form]\nSize=200,50\n");
        for (const char *b : {"a,6,0", "b,6,0", "c,2,3"})
            text += QStringLiteral("[ButtonEx %1]\nLeft=1\nTop=2\nWidth=40\nHeight=20\nMousePointer=99\nMouseIcon=hand.png,%2\n")
                        .arg(QString::fromLatin1(b).section(QLatin1Char(','), 0, 0), QString::fromLatin1(b).section(QLatin1Char(','), 1));
        const SkinForm form = SkinForm::fromText(text, dir.path());
        QWidget window;
        const auto buttons = form.placeButtons(&window);
        const QCursor a = buttons.value(QStringLiteral("a"))->cursor(), b = buttons.value(QStringLiteral("b"))->cursor(),
                      c = buttons.value(QStringLiteral("c"))->cursor();
        QCOMPARE(a.shape(), Qt::BitmapCursor);
        QCOMPARE(a.hotSpot(), QPoint(6, 0));
        QCOMPARE(a.pixmap().cacheKey(), b.pixmap().cacheKey());
        QCOMPARE(c.hotSpot(), QPoint(2, 3));
        QCOMPARE(c.pixmap().toImage().pixelColor(6, 0), QColor(Qt::black));
        QCOMPARE(buttons.value(QStringLiteral("c"))->mouseIconSource(), QStringLiteral("hand.png,2,3"));
    }

    // The pictures of the first window are decoded in the background before it is built: the
    // window then gets the same pixels, each file is decoded once, and a missing picture is still
    // named.
    void prefetchedPicturesMatchAndAreDecodedOnce()
    {
        QTemporaryDir dir;
        QImage back(64, 48, QImage::Format_ARGB32);
        back.fill(QColor(10, 120, 200));
        back.setPixelColor(5, 7, QColor(250, 240, 10));
        QVERIFY(back.save(dir.filePath(QStringLiteral("back.png"))));
        QImage face(20, 10, QImage::Format_ARGB32);
        face.fill(Qt::transparent);
        face.setPixelColor(3, 4, QColor(200, 0, 0, 128));
        QVERIFY(face.save(dir.filePath(QStringLiteral("face.png"))));
        QFile description(dir.filePath(QStringLiteral("early.skin")));
        QVERIFY(description.open(QIODevice::WriteOnly));
        description.write("[Form]\nSize=64,48\nBackground=back.png\n[ButtonEx b]\nLeft=1\nTop=2\nWidth=20\n"
                          "Height=10\nAppearance=2\nSkinUp=face.png\nSkinOver=gone.png\n");
        description.close();

        wf::setSkinDir(dir.path());
        const int before = wf::PictureCache::decodes();
        SkinForm::prefetch(QStringLiteral("early"));
        const SkinForm form = SkinForm::load(QStringLiteral("early"));
        QWidget window;
        const auto buttons = form.placeButtons(&window);
        QCOMPARE(buttons.value(QStringLiteral("b"))->skinUp().pixelColor(3, 4), QColor(200, 0, 0, 128));
        const QImage shown = form.background().toImage();
        QCOMPARE(shown.size(), QSize(64, 48));
        QCOMPARE(shown.pixelColor(5, 7), QColor(250, 240, 10));
        QCOMPARE(shown.pixelColor(0, 0), QColor(10, 120, 200));
        QVERIFY(form.problem().contains(QLatin1String("gone.png")));
        QCOMPARE(wf::PictureCache::decodes() - before, 3); // back, face and the missing one, once each
        SkinForm::prefetch(QStringLiteral("early"));
        QCOMPARE(SkinForm::load(QStringLiteral("early")).background().size(), QSize(64, 48));
        QCOMPARE(wf::PictureCache::decodes() - before, 3);
        wf::setSkinDir({});
    }

    // Every window's controls are described readably, once each, and lie inside the window.
    void describedControlsFitTheirWindows_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("controls");
        const std::pair<const char *, int> forms[] = {{"startfrm", 2}, {"main", 23}, {"ceshipic", 17},
                                                      {"tingxiepic", 18}, {"gamepic", 16}, {"score", 11},
                                                      {"history", 13}, {"kcxz", 6}, {"strip", 5},
                                                      {"maker", 8}, {"reviewpic", 7}, {"shezhi", 5},
                                                      {"shadowpic", 4}};
        for (const auto &[name, count] : forms)
            QTest::newRow(name) << QString::fromLatin1(name) << count;
    }

    void describedControlsFitTheirWindows()
    {
        QFETCH(QString, form);
        QFETCH(int, controls);
        wf::setSkinDir(QStringLiteral(WF_BIN_DIR "/skin"));
        const SkinForm skin = SkinForm::load(form);
        wf::setSkinDir({});
        QCOMPARE(skin.controls().size(), controls);
        QStringList names;
        for (const SkinForm::Button &b : skin.buttons())
            names << b.name.toLower();
        for (const SkinForm::Control &c : skin.controls()) {
            QVERIFY2(!names.contains(c.name.toLower()), qPrintable(c.name)); // one place per name
            names << c.name.toLower();
            QVERIFY2(QRect(QPoint(0, 0), skin.size()).contains(c.place.topLeft()), qPrintable(c.name));
            if (c.sized)
                QVERIFY2(QRect(QPoint(0, 0), skin.size()).contains(c.place), qPrintable(c.name));
            QCOMPARE(skin.place(c.name), c.place);
        }
        QVERIFY2(skin.problem().isEmpty(), qPrintable(skin.problem()));
    }

    void builtSkinMatchesItsDescriptions()
    {
        wf::setSkinDir(QStringLiteral(WF_BIN_DIR "/skin"));
        const QStringList forms = {"startfrm", "main", "ceshipic", "tingxiepic", "gamepic", "score",
                                   "kcxz", "strip", "maker"};
        for (const QString &name : forms) {
            const SkinForm form = SkinForm::load(name);
            QVERIFY2(form.problem().isEmpty(), qPrintable(form.problem()));
            QCOMPARE(form.background().size(), form.size());
            QWidget window;
            const auto buttons = form.placeButtons(&window);
            QVERIFY2(form.problem().isEmpty(), qPrintable(form.problem()));
            for (const SkinForm::Button &b : form.buttons()) {
                wf::ButtonEx *button = buttons.value(b.name);
                QCOMPARE(button->geometry(), b.geometry); // the face fits the place
                QCOMPARE(button->appearance(), 2);
                QCOMPARE(button->cursor().hotSpot(), QPoint(6, 0));
            }
        }
        wf::setSkinDir({});
        QCOMPARE(SkinForm::load("main").pictureAt("xuanxiang1(1)"), QPoint(608, 548));
        QCOMPARE(wf::pointingHandCursor().pixmap().size(), QSize(32, 32));
    }
};

QTEST_MAIN(TestSkinForm)
#include "tst_skinform.moc"
