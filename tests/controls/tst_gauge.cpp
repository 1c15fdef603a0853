// The gauge: box arithmetic, automatic size, clamping, refused ranges and the percentage text.

#include <QTest>

#include "controls/egauge.h"
#include "fixture.h"

using controls::TEvGauge;

// Each private slot runs as one QTest case; a slot ending in _data fills the rows that the slot of
// the same name reads with QFETCH.
class TestGauge : public QObject {
    Q_OBJECT
  private slots:
    void defaults();
    void autoSizeRoundsToWholeBoxes();
    void boxNumberKeepsTheWidth();
    void percentText_data();
    void percentText();
    void ranges_data();
    void ranges();
    void addClampsAtTheMaximum();
    void ignoredValues();
    void drawing_data();
    void drawing();
    void imageStyle();
    void frameFollowsThePalette_data();
    void frameFollowsThePalette();
    void narrowGaugeNeverDividesByZero_data();
    void narrowGaugeNeverDividesByZero();
    void screenshot();
};

// Checks the starting point every other case builds on: a 200 by 18 widget whose box width and
// filled count follow from its insets, its 20 boxes and its 0 to 100 range.
void TestGauge::defaults() {
    TEvGauge g;
    QCOMPARE(g.size(), QSize(200, 18));
    QCOMPARE(g.inset(), 2);          // bevel 1 + margin 1
    QCOMPARE(int(g.boxWidth()), 9);  // ceil((200 - 4 - 19) / 20)
    QCOMPARE(g.filledBoxes(), 4);    // 20 of 0..100, 20 boxes
    QCOMPARE(g.Progress(), 20);
    QVERIFY(g.AutoSize());
    QCOMPARE(g.BoxColor(), QColor(0x00, 0x00, 0x80));
}

// Showing the gauge lets automatic sizing act. The asked 200 becomes 203, a width made of whole
// boxes, and asking for 203 again changes nothing, so the rounding settles after one step.
void TestGauge::autoSizeRoundsToWholeBoxes() {
    TEvGauge g;
    g.resize(200, 18);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(g.width(), 203);  // 9 x 20 + 4 + 19
    g.resize(203, 18);
    QCOMPARE(g.width(), 203);
    // Aligned to the top, a gauge is not resized by its boxes.
    g.setAlign(TEvGauge::alTop);
    g.resize(250, 18);
    QCOMPARE(g.width(), 250);
}

// With automatic sizing off the width stays 200, so the box count gives way instead. Of the 30
// asked, only 28 fit in the 196 pixels inside the insets.
void TestGauge::boxNumberKeepsTheWidth() {
    TEvGauge g;
    g.setAutoSize(false);
    g.setBoxNumber(30);
    QCOMPARE(int(g.boxWidth()), 7);  // for the 28 boxes now in force
    QCOMPARE(g.BoxNumber(), 28);     // 196 / (6 + 1) = 28 exactly
    QCOMPARE(g.width(), 200);
}

void TestGauge::percentText_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5 goes to the even 12") << 1 << 8 << "12%";
    QTest::newRow("37.5 goes to the even 38") << 3 << 8 << "38%";
    QTest::newRow("whole") << 50 << 100 << "50%";
    QTest::newRow("full") << 8 << 8 << "100%";
}

// Initialize(0, max) comes first so the progress is measured against the row's range and not the
// default 0 to 100. For 1 of 8 the share is 12.5, and the text keeps 12%.
void TestGauge::percentText() {
    QFETCH(int, progress);
    QFETCH(int, max);
    QFETCH(QString, text);
    TEvGauge g;
    g.Initialize(0, max);
    g.setProgress(progress);
    QCOMPARE(g.percentText(), text);
}

void TestGauge::ranges_data() {
    QTest::addColumn<int>("setMin");
    QTest::addColumn<int>("setMax");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("Initialize(200, 300): the minimum stays") << 200 << 300 << 0 << 300;
    QTest::newRow("Initialize(10, 50)") << 10 << 50 << 10 << 50;
    QTest::newRow("maximum below the minimum refused") << 0 << -5 << 0 << 100;
    QTest::newRow("equal limits refused") << 100 << 100 << 0 << 100;
}

// Initialize also moves the progress to the minimum it ends with. In the refused rows the default
// progress of 20 becomes 0. The std::max with 0 changes nothing here, as no row has a negative
// minimum.
void TestGauge::ranges() {
    QFETCH(int, setMin);
    QFETCH(int, setMax);
    QFETCH(int, min);
    QFETCH(int, max);
    TEvGauge g;
    g.Initialize(setMin, setMax);
    QCOMPARE(g.MinValue(), min);
    QCOMPARE(g.MaxValue(), max);
    QCOMPARE(g.Progress(), std::max(0, min));
}

// Each Add keeps the progress inside the range: 7 + 7 would be 14 and stops at 10, and 10 - 30
// stops at 0.
void TestGauge::addClampsAtTheMaximum() {
    TEvGauge g;
    g.setGaugeStyle(TEvGauge::gsBar);
    g.setShowPercent(true);
    g.Initialize(0, 10);
    g.Add(7);
    g.Add(7);
    QCOMPARE(g.Progress(), 10);
    QCOMPARE(g.percentText(), QStringLiteral("100%"));
    g.Add(-30);
    QCOMPARE(g.Progress(), 0);
    // Lowering the maximum leaves the progress where it was, until it is set again.
    g.setProgress(8);
    g.setMaxValue(5);
    QCOMPARE(g.Progress(), 8);
    // Adding nothing is enough to clamp the stored 8 down to the new maximum of 5.
    g.Add(0);
    QCOMPARE(g.Progress(), 5);
}

// Each setter is given values the gauge does not take, and each leaves its default in place: 20
// boxes, a box space of 1, a margin of 1 and a minimum of 0. setMinValue(100) is refused because
// it would equal the maximum of 100.
void TestGauge::ignoredValues() {
    TEvGauge g;
    g.setBoxNumber(1);
    g.setBoxNumber(101);
    QCOMPARE(g.BoxNumber(), 20);
    g.setBoxSpace(0);
    g.setBoxSpace(11);
    QCOMPARE(g.BoxSpace(), 1);
    g.setMargin(10);
    QCOMPARE(g.Margin(), 1);
    g.setMinValue(100);
    QCOMPARE(g.MinValue(), 0);
}

void TestGauge::drawing_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("filledColumns");  // columns of the drawing in the box colour
    // 196 x 14 drawing; 20 boxes of 9 with 1 between.
    QTest::newRow("boxes, 4 of 20") << int(TEvGauge::gsBoxes) << 20 << 4 * 9;
    QTest::newRow("boxes, none") << int(TEvGauge::gsBoxes) << 0 << 0;
    // A quarter of the 196 columns is 49.
    QTest::newRow("bar at a quarter") << int(TEvGauge::gsBar) << 25 << 49;
    QTest::newRow("bar full") << int(TEvGauge::gsBar) << 100 << 196;
}

// With automatic sizing off the widget keeps 200 by 18, and the drawing is that size less 2 pixels
// of inset on each side. grab() paints the widget before drawing() is read. Row y = 7 is the
// middle of the 14-pixel drawing. The spaces between boxes are not in the box colour, so 4 boxes
// count 4 × 9 columns, not 4 × 10.
void TestGauge::drawing() {
    QFETCH(int, style);
    QFETCH(int, progress);
    QFETCH(int, filledColumns);
    TEvGauge g;
    g.setAutoSize(false);
    g.setGaugeStyle(static_cast<TEvGauge::TEvGaugeStyle>(style));
    g.setProgress(progress);
    const QImage img = g.grab().toImage();
    QCOMPARE(g.drawing().size(), QSize(196, 14));
    int filled = 0;
    for (int x = 0; x < g.drawing().width(); ++x)
        if (g.drawing().pixelColor(x, 7) == g.BoxColor()) ++filled;
    QCOMPARE(filled, filledColumns);
    // The lowered bevel: shadow on the top-left, light on the bottom-right.
    QCOMPARE(img.pixel(0, 5), g.palette().color(QPalette::Dark).rgb());
    QCOMPARE(img.pixel(199, 5), g.palette().color(QPalette::Light).rgb());
}

void TestGauge::frameFollowsThePalette_data() {
    QTest::addColumn<int>("bevel");
    QTest::addColumn<QString>("edges");  // top, bottom, inside the border: W frame, D dark, L light
    QTest::newRow("lowered") << int(TEvGauge::bvLowered) << "WWDL";
    QTest::newRow("raised") << int(TEvGauge::bvRaised) << "WWLD";
}

// A single border with a bevel: rows 0 and height - 1 are the frame in the WindowText colour, and
// the bevel sits one pixel inside it. Its top and bottom colours swap between lowered and raised.
// The three palette colours are far apart, so no two of them can be taken for each other.
void TestGauge::frameFollowsThePalette() {
    QFETCH(int, bevel);
    QFETCH(QString, edges);
    TEvGauge g;
    g.setAutoSize(false);
    g.setBorderStyle(TEvGauge::bsSingle);
    g.setBevelStyle(static_cast<TEvGauge::TEvGaugeBevel>(bevel));
    QPalette pal = g.palette();
    const QColor frame(0x40, 0, 0x40), dark(0, 0xFF, 0), light(0xFF, 0, 0);
    pal.setColor(QPalette::WindowText, frame);
    pal.setColor(QPalette::Dark, dark);
    pal.setColor(QPalette::Light, light);
    g.setPalette(pal);
    const QImage img = g.grab().toImage();
    const auto colour = [&](QChar c) {
        return c == QLatin1Char('W') ? frame : c == QLatin1Char('D') ? dark : light;
    };
    QCOMPARE(img.pixelColor(50, 0), colour(edges[0]));
    QCOMPARE(img.pixelColor(50, g.height() - 1), colour(edges[1]));
    QCOMPARE(img.pixelColor(50, 1), colour(edges[2]));
    QCOMPARE(img.pixelColor(50, g.height() - 2), colour(edges[3]));
}

// Widths 0, 3 and 4 leave nothing inside insets of 2 on each side, and 5 leaves one pixel.
void TestGauge::narrowGaugeNeverDividesByZero_data() {
    QTest::addColumn<int>("width");
    // Insets of 2 on each side: nothing is left to draw in.
    QTest::newRow("no wider than its insets") << 4;
    QTest::newRow("narrower than its insets") << 3;
    QTest::newRow("no width at all") << 0;
    QTest::newRow("one pixel to draw in") << 5;
}

// Each width is asked for 30 boxes, widened by one and painted. The gauge is then sized from its
// boxes at 0 by 0, added to and painted again. The case holds if all of this runs through and the
// box count stays at least 1.
void TestGauge::narrowGaugeNeverDividesByZero() {
    QFETCH(int, width);
    TEvGauge g;
    g.setAutoSize(false);
    g.resize(width, 18);
    g.setBoxNumber(30);
    QVERIFY(g.BoxNumber() >= 1);
    g.setProgress(60);
    g.resize(width + 1, 18);
    g.grab();
    g.setAutoSize(true);  // sizing itself from its boxes
    g.resize(0, 0);
    g.Add(10);
    g.grab();
    // After the last paint there is nothing to draw in, so the drawing may be null or have a zero
    // side.
    QVERIFY(g.drawing().isNull() || g.drawing().width() == 0 || g.drawing().height() == 0);
}

// The picture's left half is red and its right half blue, so a drawing column's colour tells which
// half it came from.
void TestGauge::imageStyle() {
    TEvGauge g;
    QImage picture(100, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int x = 50; x < 100; ++x)
        for (int y = 0; y < 10; ++y)
            picture.setPixelColor(x, y, Qt::blue);
    g.setGaugeStyle(TEvGauge::gsImage);
    g.setImage(picture);
    // Sized to the picture plus the frame and margin.
    QCOMPARE(g.size(), QSize(104, 14));
    g.setProgress(75);
    g.grab();
    // Three quarters of the picture stretched over three quarters of the drawing.
    QCOMPARE(g.drawing().pixelColor(10, 5), QColor(Qt::red));
    QCOMPARE(g.drawing().pixelColor(60, 5), QColor(Qt::blue));
    QCOMPARE(g.drawing().pixelColor(80, 5), g.Color());
}

// Three gauges in one window, grabbed to a picture. The boxes gauge, left to size itself, is
// checked at 203 as in autoSizeRoundsToWholeBoxes.
void TestGauge::screenshot() {
    QWidget w;
    w.resize(230, 110);
    auto* boxes = new TEvGauge(&w);
    boxes->move(10, 10);
    boxes->setProgress(45);
    boxes->setShowPercent(true);
    auto* bar = new TEvGauge(&w);
    bar->setGaugeStyle(TEvGauge::gsBar);
    bar->setAutoSize(false);
    bar->setGeometry(10, 40, 200, 18);
    bar->setBorderStyle(TEvGauge::bsSingle);
    bar->setBevelStyle(TEvGauge::bvRaised);
    bar->setProgress(70);
    bar->setShowPercent(true);
    // The wait window's bar: no bevel, no margin, 2 pixels high.
    auto* wait = new TEvGauge(&w);
    wait->setGaugeStyle(TEvGauge::gsBar);
    wait->setAutoSize(false);
    wait->setBevelStyle(TEvGauge::bvNone);
    wait->setMargin(0);
    wait->setBoxColor(QColor(0x80, 0xFF, 0x00));
    wait->setColor(QColor(0x33, 0x34, 0x37));
    wait->setGeometry(10, 70, 200, 2);
    wait->setProgress(60);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(boxes->width(), 203);
    // Prints what fixture::saveGrab returns for the grabbed window.
    qInfo("%s", qPrintable(fixture::saveGrab(w, QStringLiteral("controls-gauge"))));
}

// QTEST_MAIN supplies main(), which creates the application object and runs the private slots in
// order.
QTEST_MAIN(TestGauge)
#include "tst_gauge.moc"
