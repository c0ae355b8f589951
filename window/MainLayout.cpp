// The main window's components, where they stand, and how they follow the
// window's size.

#include "platform/Filer.h"
#include "platform/HelpViewer.h"
#include "platform/Pictures.h"
#include "platform/ui/AccessibleRoles.h"
#include "platform/ui/FramePlace.h"
#include "window/Comparison.h"
#include "window/LiveTotals.h"
#include "window/MainWindow.h"
#include "window/RowToolTips.h"
#include "window/WindowPlace.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace {

// Height of the tool strip while the drive buttons fit: 5 above a button, 25 for the button and 5
// below. FormResize adds the height of a scroll bar when they do not fit.
constexpr int kButtonPanelHeight = 35;
constexpr int kSeparatorHeight = 10;
constexpr int kMarginWidth = 8;
constexpr int kStatusHeight = 21;
constexpr int kToolButtonSize = 25;
constexpr int kToolButtonTop = 5;

// The size is in pixels, not points, so text keeps its height on screens of any resolution and
// fits the fixed pixel positions used below.
QFont ArialFont(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// The parent owns the label. No layout manages it, so it gets its size from adjustSize, and
// whoever changes the text later has to call that again, as SelectSizeMode and ShowLiveStatus do.
// The text is black whatever the desktop's palette says.
QLabel* StatusLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(ArialFont(12));
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colors);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

// The parts are made in the order they need each other: the view before its stored properties and
// the live totals, which take a reference to it. SizeChanged touches the menu bar, strip, view and
// status bar alike, so it comes after all of them.
TDiskspanMain::TDiskspanMain(QWidget* parent) : QWidget(parent) {
    InstallWindowAccessibility();
    setObjectName(QStringLiteral("DiskspanMain"));
    setWindowTitle(QStringLiteral("Rootline"));
    setWindowIcon(ProgramIcon());
    QFont systemFont = QApplication::font();
    systemFont.setPixelSize(13);
    setFont(systemFont);
    SetHelpContext(this, kMainHelpContext);
    setAcceptDrops(true);

    CreateMenus();
    CreateToolStrip();

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));

    Rootline1 = new TRootline(this);
    // ReadStoredLayout finds the view by this name, so it must be set before that call and match
    // the name in the stored bytes.
    Rootline1->setObjectName(QStringLiteral("Rootline1"));
    Rootline1->SetFont(ArialFont(13));
    Rootline1->SetBarColor(clSilver);
    Rootline1->SetBarTextColor(clBlack);
    Rootline1->ItemSeparator().assign(1, '\\');
    Rootline1->SetScrollBars(ssVertical);
    Rootline1->OnPathChange = [this](QWidget& sender, const std::string& path) {
        Rootline1PathChange(sender, path);
        UpdateFolderCommands();
        // Live is null until CreateLiveTotals runs further down, so a path change before then must
        // pass it by.
        if (Live)
            Live->ViewChanged();
    };
    // Every move of the current row ends here.
    Rootline1->OnClick = [this] { UpdateFolderCommands(); };
    ReadStoredLayout();
    // Mouse and tooltip events of a scrolling view arrive at its viewport, so the filter sits
    // there and not on the view itself.
    Rootline1->viewport()->installEventFilter(new TRowToolTips(*this));
    Rootline1->setAccessibleName(QStringLiteral("Directories"));
    Rootline1->viewport()->setAccessibleName(QStringLiteral("Directories"));

    // Comes before the live totals, because the label that ShowLiveStatus makes for their text is
    // a child of Panel3.
    CreateStatusBar();
    CreateLiveTotals();
    UpdateFolderCommands();
    // The outline has the keys from the start; Tab reaches the drive buttons.
    Rootline1->setFocus();

    // As designed; PlaceWindow replaces this when the window is first shown.
    resize(394, 492);
    move(129, 82);
    // Qt holds back the resize event of a window that is still hidden, so the parts are laid out
    // here by a direct call.
    SizeChanged();
}

// The stored properties of the window's components as the window was
// designed: only the view stores any, "Data" with the byte 28 (the slots of
// its own folder glyphs, 2, 3 and 4, which it keeps).
void TDiskspanMain::ReadStoredLayout() {
    // The pieces of the literal must stay apart: a hex escape takes in every hex digit after it,
    // so "\x04" joined to "Data" in one literal would swallow the D and the first a.
    static const char layout[] = "RLS1"
                                 "\x09Rootline1"
                                 "\x04"
                                 "Data"
                                 "\x04\x01\x00\x00\x00\x1C"
                                 "\x00"
                                 "\x00";
    // The bytes contain zeros, so the length comes from the array and not from a search for the
    // end; the 1 taken off is the terminating zero the compiler adds.
    TMemoryStream stream(std::string(layout, sizeof layout - 1));
    // Each component reads its part and then runs its end of loading.
    ReadLayout(stream, [this](const std::string& name) {
        // The search goes through all descendants. The result is null both when no object has the
        // name and when the one found is not a TStoredComponent.
        return dynamic_cast<TStoredComponent*>(findChild<QObject*>(QString::fromStdString(name)));
    });
}

// Items are tied to their handlers by the action's triggered signal, which a click or a shortcut
// sends but setChecked does not. Handlers can therefore set the ticks of their own and other items
// without being called again.
void TDiskspanMain::CreateMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // The window draws its own menu bar, also on desktops with a global one,
    // so that the tool strip stands where it is laid out.
    MainMenu1->setNativeMenuBar(false);

    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    ReadFolder1 =
        File1->addAction(QStringLiteral("&Read folder..."), this, &TDiskspanMain::ReadFolder1Click);
    ReadFolder1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ReadAgain1 =
        File1->addAction(QStringLiteral("Read &again"), this, &TDiskspanMain::ReadAgain1Click);
    ReadAgain1->setShortcut(QKeySequence(Qt::Key_F5));
    OpenSavedRead1 = File1->addAction(QStringLiteral("&Open saved read..."), this,
                                      &TDiskspanMain::OpenSavedRead1Click);
    SaveRead1 =
        File1->addAction(QStringLiteral("&Save read..."), this, &TDiskspanMain::SaveRead1Click);
    SaveRead1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    File1->addSeparator();
    // D for difference; keys the outline's table leaves free.
    CompareWithSavedRead1 = File1->addAction(QStringLiteral("&Compare with saved read..."), this,
                                             &TDiskspanMain::CompareWithSavedRead1Click);
    CompareWithSavedRead1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    StopComparing1 = File1->addAction(QStringLiteral("S&top comparing"), this,
                                      &TDiskspanMain::StopComparing1Click);
    StopComparing1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    // A disabled action ignores its shortcut too, so Ctrl+Shift+D does nothing until the item is
    // enabled.
    StopComparing1->setEnabled(false);
    File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("E&xit"), this, &TDiskspanMain::Exit1Click);
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The bar shows menus in the order they are added, so this call puts the folder menu between
    // File and Options.
    CreateFolderMenu();

    Options1 = MainMenu1->addMenu(QStringLiteral("&Options"));
    ShowAllocatedSizeMnu = Options1->addAction(QStringLiteral("Show &allocated size"), this,
                                               &TDiskspanMain::ShowAllocatedSizeMnuClick);
    // This item and the next are in no action group; SelectSizeMode keeps one of the two ticked. A
    // click on the ticked item first unticks it, and the handler then ticks it again.
    ShowAllocatedSizeMnu->setCheckable(true);
    ShowFileSizeMnu = Options1->addAction(QStringLiteral("Show &file size"), this,
                                          &TDiskspanMain::ShowFileSizeMnuClick);
    ShowFileSizeMnu->setCheckable(true);
    LiveUpdates1 = Options1->addAction(QStringLiteral("&Live updates"), this,
                                       &TDiskspanMain::LiveUpdates1Click);
    LiveUpdates1->setCheckable(true);
    // Sends no triggered signal, so LiveUpdates1Click does not run here, where Live is still null.
    // FollowLiveTree reads the tick later.
    LiveUpdates1->setChecked(true);
    LiveUpdates1->setStatusTip(
        QStringLiteral("Follow the changes on the disk after a read of a drive or a folder"));
    OrderBySize1 = Options1->addAction(QStringLiteral("&Order by size"), this,
                                       &TDiskspanMain::OrderBySize1Click);
    // Qt flips the tick before the handler runs, so OrderBySize1Click reads the new choice from
    // isChecked.
    OrderBySize1->setCheckable(true);
    OrderByChange1 = Options1->addAction(QStringLiteral("Order by &change"), this,
                                         &TDiskspanMain::OrderByChange1Click);
    OrderByChange1->setCheckable(true);
    OrderByChange1->setEnabled(false);
    OrderByChange1->setStatusTip(
        QStringLiteral("Largest growth first, while a read is compared with a saved read"));
    N3 = Options1->addSeparator();
    Setcolors1 =
        Options1->addAction(QStringLiteral("&Set colors"), this, &TDiskspanMain::DoSetColors);

    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Contents1 = Help1->addAction(QStringLiteral("&Contents"), this, &TDiskspanMain::Contents1Click);
    N2 = Help1->addSeparator();
    AboutRootline1 =
        Help1->addAction(QStringLiteral("&About ..."), this, &TDiskspanMain::AboutRootline1Click);
}

// The button becomes a child of ButtonPanel, which must exist by now. It starts at x 0, FormResize
// gives it its place from the right edge, and the caller connects its click.
QToolButton* TDiskspanMain::CreateToolButton(const char* name, const char* glyph, int glyphSize,
                                             const QString& tip) {
    auto* button = new QToolButton(ButtonPanel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(0, kToolButtonTop, kToolButtonSize, kToolButtonSize);
    button->setIcon(PictureIcon(QString::fromLatin1(glyph)));
    button->setIconSize(QSize(glyphSize, glyphSize));
    button->setToolTip(tip);
    // Named as its menu item; the menu is its way from the keyboard.
    button->setAccessibleName(tip);
    // A click leaves the keyboard focus where it was, so the outline keeps its keys.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TDiskspanMain::CreateToolStrip() {
    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    // The height matters from here on: AlignPanels reads it back from the panel instead of using
    // the constant, because FormResize may have made the strip higher.
    ButtonPanel->resize(width(), kButtonPanelHeight);
    SetAccessibleRole(*ButtonPanel, QAccessible::ToolBar);

    ScrollBox1 = new QScrollArea(ButtonPanel);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameStyle(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The drive bar keeps its own width, so it can be wider than the box and scroll; otherwise the
    // box would resize it to fit.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setGeometry(0, 0, 235, kButtonPanelHeight);
    ScrollBox1->setAccessibleName(QStringLiteral("Drives"));
    // Made without a parent; setWidget below hands it to the scroll box, which then owns it.
    DriveBar = new QWidget;
    DriveBar->setObjectName(QStringLiteral("DriveBar"));
    DriveBar->resize(0, kButtonPanelHeight);
    ScrollBox1->setWidget(DriveBar);

    ColorBtn = CreateToolButton("ColorBtn", "ColorBtnGlyph", 19, QStringLiteral("Set colors"));
    connect(ColorBtn, &QToolButton::clicked, this, &TDiskspanMain::DoSetColors);
    ToggleShowSize = CreateToolButton("ToggleShowSize", "ToggleShowSizeGlyph", 20,
                                      QStringLiteral("Show allocated size"));
    // A click flips the button by itself, but ToggleShowSizeClick takes the new mode from the
    // view's current one, and SelectSizeMode then sets the button to match.
    ToggleShowSize->setCheckable(true);
    connect(ToggleShowSize, &QToolButton::clicked, this, &TDiskspanMain::ToggleShowSizeClick);
    ExitButton = CreateToolButton("ExitButton", "ExitButtonGlyph", 20, QStringLiteral("Exit"));
    connect(ExitButton, &QToolButton::clicked, this, &TDiskspanMain::Exit1Click);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    SetAccessibleRole(*Panel1, QAccessible::Separator);
    SetAccessibleRole(*Bevel1, QAccessible::Separator);
}

void TDiskspanMain::CreateStatusBar() {
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setLineWidth(1);
    Panel3->setContentsMargins(2, 2, 2, 2);
    SetAccessibleRole(*Panel3, QAccessible::StatusBar);

    StatBar = StatusLabel(Panel3, "StatBar", QString(), QPoint(14, 3));
    Bevel2 = new QFrame(Panel3);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameStyle(QFrame::VLine | QFrame::Raised);
    // With a height of 21 the line is 17 high and starts at 2, which leaves 2 pixels free above
    // and below for the sunken frame.
    Bevel2->setGeometry(227, 2, 2, kStatusHeight - 4);
    SetAccessibleRole(*Bevel2, QAccessible::Separator);
    SizeStateLabel =
        StatusLabel(Panel3, "SizeStateLabel", QStringLiteral("File Size"), QPoint(234, 3));
}

// A child added to a parent already on screen stays hidden until it is shown, and nothing here
// shows these two. PlaceLiveField counts the label only while it is visible.
void TDiskspanMain::CreateUnreadableField() {
    Bevel3 = new QFrame(Panel3);
    Bevel3->setObjectName(QStringLiteral("Bevel3"));
    Bevel3->setFrameStyle(QFrame::VLine | QFrame::Raised);
    Bevel3->setGeometry(327, 2, 2, kStatusHeight - 4);
    SetAccessibleRole(*Bevel3, QAccessible::Separator);
    UnreadableLabel = StatusLabel(Panel3, "UnreadableLabel", QString(), QPoint(334, 3));
}

// Empty and at x 0 at first; ShowLiveStatus, which calls this while there is no label, then sets
// the text, the size and the place. Without show() it would stay hidden in a status bar already on
// screen.
void TDiskspanMain::CreateLiveField() {
    LiveLabel = StatusLabel(Panel3, "LiveLabel", QString(), QPoint(0, 3));
    LiveLabel->show();
}

// Runs when the live text changes and at every AlignPanels, which may come before the label has
// been made.
void TDiskspanMain::PlaceLiveField() {
    if (!LiveLabel)
        return;
    // At the right end, but never over the fields before it.
    QWidget* last =
        UnreadableLabel && UnreadableLabel->isVisible() ? UnreadableLabel : SizeStateLabel;
    // With the last field at 234 and 50 wide, this is 296. In a panel of 394, a label 80 wide goes
    // to 306, at the right end; one 120 wide would start at 266, so it stands at 296 and is cut
    // off at the panel's edge.
    const int after = last->x() + last->width() + 12;
    LiveLabel->move(std::max(after, Panel3->width() - LiveLabel->width() - 8), 3);
}

// Stacks the parts from the top and gives the view what is left. In a window of 394 by 492 with a
// menu bar of 22, the strip starts at 22, the separator at 57 and the view at 67; the status bar
// starts at 471, so the view is 404 high and 378 wide.
void TDiskspanMain::AlignPanels() {
    const int w = width();
    const int menuHeight = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, w, menuHeight);

    int top = menuHeight;
    ButtonPanel->setGeometry(0, top, w, ButtonPanel->height());
    top += ButtonPanel->height();
    Panel1->setGeometry(0, top, w, kSeparatorHeight);
    Bevel1->setGeometry(0, 0, w, 2);
    top += kSeparatorHeight;

    // In a very low window the status bar stays below the separator and runs out of the window, so
    // the height left for the view is 0 at least and not negative.
    const int bottom = std::max(top, height() - kStatusHeight);
    Panel3->setGeometry(0, bottom, w, kStatusHeight);
    PlaceLiveField();

    const int middle = bottom - top;
    Panel2->setGeometry(0, top, kMarginWidth, middle);
    Panel4->setGeometry(std::max(0, w - kMarginWidth), top, kMarginWidth, middle);
    Rootline1->setGeometry(kMarginWidth, top, std::max(0, w - 2 * kMarginWidth), middle);
}

// Works from the right edge, each button placed from the one before it: at a width of 394 they
// land at 364, 324 and 296, which leaves 291 for the drives.
void TDiskspanMain::FormResize() {
    const int clientWidth = width();
    ExitButton->move(clientWidth - ExitButton->width() - 5, kToolButtonTop);
    ToggleShowSize->move(ExitButton->x() - ToggleShowSize->width() - 15, kToolButtonTop);
    ColorBtn->move(ToggleShowSize->x() - ColorBtn->width() - 3, kToolButtonTop);
    ScrollBox1->resize(std::max(0, ColorBtn->x() - 5), ScrollBox1->height());

    // Drive buttons that do not all fit get a scroll bar under them, and the
    // strip grows by its height so that the buttons keep their room.
    const int scrollBoxClient = ScrollBox1->width() - 2 * ScrollBox1->frameWidth();
    // Measured with the frame the box has now, before it is changed below. A box of 291 offers 291
    // without a frame and 289 with one, so a range of 290 leaves the strip in the state it is in.
    const bool crowded = scrollBoxClient < DriveBarRange();
    const int panelHeight =
        kButtonPanelHeight + (crowded ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
    const int frame = crowded ? QFrame::Box | QFrame::Plain : QFrame::NoFrame;
    if (ScrollBox1->frameStyle() != frame) {
        ScrollBox1->setFrameStyle(frame);
        ScrollBox1->setLineWidth(1);
    }
    // The parts below the strip move only when its height changes. The panel is resized first
    // because AlignPanels reads that height; AlignPanels does not call back here, so there is no
    // loop.
    if (ButtonPanel->height() != panelHeight) {
        ButtonPanel->resize(ButtonPanel->width(), panelHeight);
        AlignPanels();
    }
    ScrollBox1->resize(ScrollBox1->width(), panelHeight);
}

// AlignPanels goes first, with the strip's present height; FormResize may change that height and
// align again. The view records its width last, when its geometry is settled.
void TDiskspanMain::SizeChanged() {
    AlignPanels();
    FormResize();
    Rootline1->RecordClientWidth();
}

void TDiskspanMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SizeChanged();
}

void TDiskspanMain::PlaceWindow() {
    // The place is counted from the corner of the screen, so the screen's own origin is added; on
    // a second screen that may be far from 0.
    PlaceFrame(*this, [](const QRect& screen, const QRect&) {
        const TWindowPlace place = WindowPlaceFor(screen.width(), screen.height());
        return QRect(screen.left() + place.Left, screen.top() + place.Top, place.Width,
                     place.Height);
    });
    // Qt sends no resize event when the size stays the same, and FormShow has built the drive bar
    // just before, so the layout is run here in any case.
    SizeChanged();
}

void TDiskspanMain::PlaceWindow(int screenWidth, int screenHeight) {
    const TWindowPlace place = WindowPlaceFor(screenWidth, screenHeight);
    // The place is the outer frame's; the frame is what the window manager
    // adds around the client area (nothing until it has decorated the window).
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    // resize sets the client area, so the frame is taken off: a place of 600 by 500 with a frame
    // adding 10 and 36 gives 590 by 464. move counts from the frame's corner, so the position
    // needs no such correction.
    resize(place.Width - frameExtra.width(), place.Height - frameExtra.height());
    move(place.Left, place.Top);
    SizeChanged();
}
