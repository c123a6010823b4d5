// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/frmSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "widgets/FormLook.h"

namespace quotelark {

namespace {

// Entries travel as bytes of the system code page, while the search and its suggestions use UTF-8
// through toStdString and fromStdString. Mixing the two pairs would garble every character outside
// ASCII.
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }
QString Text(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

QFrame* Outline(QWidget* parent, const QRect& place) {
    auto* shape = new QFrame(parent);
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setGeometry(place);
    // The outline is only drawn: mouse events, and the childAt lookup in RefuseClick, pass through
    // it to what lies beneath.
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    return shape;
}

// A list box whose rows are all of one height and that shows whole rows only: what is left of
// its height under the last whole row stays blank.
class WholeRowList : public QListWidget {
  public:
    using QListWidget::QListWidget;
    void KeepBlankBelow(int pixels) { setViewportMargins(0, 0, 0, pixels); }
};

}  // namespace

QFont FittingFont(const QStringList& families, const QStringList& texts, int width, int height,
                  int largest, int smallest) {
    auto font = [](const QString& family, int pixels) {
        QFont f(family);
        f.setFamilies({family, QStringLiteral("DejaVu Sans")});
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(pixels);
        return f;
    };
    for (int pixels = largest; pixels >= smallest; --pixels) {
        for (const QString& family : families) {
            const QFont candidate = font(family, pixels);
            const QFontMetrics metrics(candidate);
            bool fits = metrics.height() <= height;
            for (const QString& text : texts)
                fits = fits && metrics.horizontalAdvance(text) <= width;
            if (fits) return candidate;
        }
    }
    return font(families.value(0), smallest);
}

int TextRoom(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect inside = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    // The box keeps 2 pixels each side of its text and a pixel for the cursor.
    return inside.width() - margins.left() - margins.right() - 2 * 2 - 1;
}

TabStopDelegate::TabStopDelegate(QList<int> stops, QObject* parent)
    : QStyledItemDelegate(parent), stops_(std::move(stops)) {}

// Draws an item in two passes: the style paints background and selection for an item without text,
// then the text is drawn over it with the delegate's own tab stops.
void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Left in place, the text would be drawn twice, once by the style without these stops and once
    // below.
    item.text.clear();
    const QWidget* view = item.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setWrapMode(QTextOption::NoWrap);
    QList<qreal> stops;
    for (int stop : stops_) stops << stop;
    layout.setTabArray(stops);
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(area.adjusted(2, 0, 0, 0), text, layout);
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    std::vector<int> stops(stops_.begin(), stops_.end());
    stops.push_back(0);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int width =
        QFontMetrics(option.font).size(Qt::TextExpandTabs, text, 0, stops.data()).width();
    size.setWidth(width + 12);
    if (rowHeight_ > 0) size.setHeight(rowHeight_);
    return size;
}

frmSettings::frmSettings(SettingsEditorServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    MakeBorderless(this);
    setWindowTitle(QStringLiteral("User Settings"));
    setModal(true);
    // Must come first: the lines below fill and connect widgets that are created in there.
    BuildLayout();

    for (const char* code : CountryCodes) cmbcountry->addItem(QString::fromLatin1(code));
    cmbcountry->setCurrentText(QString::fromLatin1(kDefaultCountry));
    txtRefresh->setText(QString::fromLatin1(kDefaultRefresh));
    list_.Load(services_.file);
    ShowList();
    CentreOnScreen(this, services_.windows);
    txtShare->setFocus();

    suggestionPause_.setSingleShot(true);
    suggestionPause_.setInterval(kSuggestionPauseMs);
    connect(&suggestionPause_, &QTimer::timeout, this, &frmSettings::SuggestionPauseEnded);
    // Only what the user types starts a search; a code put in by a choice or by Edit does not.
    connect(txtShare, &QLineEdit::textEdited, this, &frmSettings::ShareTyped);
}

frmSettings::~frmSettings() {
    // A search still running answers no editor that has gone.
    if (services_.search) services_.search->Cancel();
}

void frmSettings::BuildLayout() {
    auto tw = [this](int l, int t, int w, int h) { return TwipsRect(this, l, t, w, h); };
    const QFont tahoma = FormFont(QStringLiteral("Tahoma"), 9.75);
    const QFont small = FormFont(QStringLiteral("Tahoma"), 8.25);
    const QColor lightGrey(224, 224, 224);
    const QColor lightBlue(192, 192, 255);
    setFont(tahoma);
    setFixedSize(tw(0, 0, 6255, 4425).size());
    Paint(this, lightGrey, Qt::black);

    Label5 = new QLabel(QStringLiteral(" User Settings"), this);
    Label5->setGeometry(tw(30, 30, 6225, 375));
    Label5->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label5->setFont(FormFont(QStringLiteral("Arial"), 12));
    Paint(Label5, lightBlue, QColor(0, 0, 255));
    new DragHandle(Label5, this, services_.windows);

    lblClose = MakeCloseGlyph(this, 15.75);
    lblClose->setGeometry(tw(2280, 45, 285, 285));
    Paint(lblClose, lightBlue, QColor(0, 0, 128));
    new ClickFilter(lblClose, [this] { CloseWithoutSaving(); });

    Frame1 = new QFrame(this);
    Frame1->setGeometry(tw(30, 420, 6225, 3915));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto fw = [this](int l, int t, int w, int h) { return TwipsRect(Frame1, l, t, w, h); };
    // The installed fonts may be wider than the ones the layout was drawn for: each label keeps
    // its place and takes the largest size, up to the window's, that holds its text whole.
    // A narrower face of the family (fonts-dejavu-extra) comes before a smaller size.
    const QStringList sans = {tahoma.family(), QStringLiteral("DejaVu Sans"),
                              QStringLiteral("DejaVu Sans Condensed")};
    auto fitLabel = [&](QLabel* l, int largest) {
        const QRect inside = l->contentsRect();
        l->setFont(FittingFont(sans, {l->text()}, inside.width(), inside.height(), largest, 8));
    };
    auto label = [&](const char* text, QRect place) {
        auto* l = new QLabel(QString::fromLatin1(text), Frame1);
        l->setGeometry(place);
        fitLabel(l, QFontInfo(tahoma).pixelSize());
        return l;
    };
    Outline(Frame1, fw(75, 225, 2505, 1545));
    Outline(Frame1, fw(2625, 225, 2760, 1545));
    Outline(Frame1, fw(90, 1905, 5940, 1425));
    label("Share Code ", fw(150, 345, 1380, 390));
    txtShare = new QLineEdit(Frame1);
    txtShare->setGeometry(fw(1530, 315, 795, 300));
    const int boxText = QFontInfo(tahoma).pixelSize();
    auto fitBox = [&](QLineEdit* box, const QStringList& samples) {
        box->setFont(
            FittingFont(sans, samples, TextRoom(box), box->contentsRect().height(), boxText, 8));
    };
    fitBox(txtShare, kShareCodeSamples);
    label("Country", fw(165, 720, 1005, 330));
    cmbcountry = new QComboBox(Frame1);
    cmbcountry->setEditable(true);
    cmbcountry->setInsertPolicy(QComboBox::NoInsert);
    cmbcountry->setGeometry(fw(1530, 690, 780, 360));
    label("Refresh time", fw(180, 1125, 1305, 390));
    txtRefresh = new QLineEdit(Frame1);
    txtRefresh->setAlignment(Qt::AlignCenter);
    txtRefresh->setGeometry(fw(1500, 1140, 495, 300));
    fitBox(txtRefresh, kRefreshSamples);
    label("mins", fw(2025, 1110, 405, 255));
    QLabel* help = label("To alert when buy price drops to $3.00 enter 300.00 in \"Buy Price\"",
                         fw(2775, 330, 2520, 600));
    help->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    help->setWordWrap(true);
    help->setGeometry(fw(2775, 330, 2520, 600));
    help->setFont(FormFont(QStringLiteral("Tahoma"), 8.25, true));
    label("Buy @", fw(2970, 1005, 705, 285));
    label("Sell @", fw(2955, 1365, 705, 285));
    const struct {
        const char* text;
        int left;
    } headings[] = {
        {"Share", 360}, {"Buy", 1440}, {"Sell", 2565}, {"Refresh", 3360}, {"Country", 4350}};
    for (const auto& heading : headings)
        fitLabel(label(heading.text, fw(heading.left, 1935, 1000, 240)),
                 QFontInfo(small).pixelSize());
    auto* list = new WholeRowList(Frame1);
    lstshares = list;
    lstshares->setGeometry(fw(225, 2190, 4785, 1020));
    // The entries run past the list's right edge (the last price). The scroll bar is always
    // there, so the height the rows share does not change with the entries.
    lstshares->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab stops under the column headings, measured from the first heading.
    QList<int> stops;
    for (int heading : {1440, 2565, 3360, 4350, 5340}) stops << TwipsToPixels(this, heading - 360);
    listTabs = new TabStopDelegate(stops, lstshares);
    lstshares->setItemDelegate(listTabs);
    lstshares->setUniformItemSizes(true);
    // Fixed pitch, at the largest size up to Courier 12's that gives at least three whole rows;
    // the rows share the list's height out and the few pixels left stay blank at the bottom.
    {
        const int frame = lstshares->frameWidth();
        const int room =
            lstshares->height() - 2 * frame - lstshares->horizontalScrollBar()->sizeHint().height();
        QFont fixed = FormFont(QStringLiteral("Courier"), 12);
        int rows = 1;
        for (int pixels = QFontInfo(fixed).pixelSize(); pixels >= 8; --pixels) {
            fixed.setPixelSize(pixels);
            rows = std::max(1, room / (QFontMetrics(fixed).height() + 2));
            if (rows >= kListRows) break;
        }
        lstshares->setFont(fixed);
        listTabs->SetRowHeight(room / rows);
        list->KeepBlankBelow(room - rows * (room / rows));
    }
    Paint(lstshares, Qt::white, Qt::black);
    connect(lstshares, &QListWidget::itemDoubleClicked, this, [this] { Edit(); });

    // Over the other controls, under the share code box. It never takes the focus, so typing
    // goes on in the box while the list is open.
    suggestions = new QListWidget(this);
    suggestions->setObjectName(QStringLiteral("suggestions"));
    suggestions->setFocusPolicy(Qt::NoFocus);
    suggestions->setFont(tahoma);
    suggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    suggestions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    suggestions->setSelectionMode(QAbstractItemView::SingleSelection);
    suggestions->setFrameStyle(QFrame::Box | QFrame::Plain);
    Paint(suggestions, Qt::white, Qt::black);
    suggestions->hide();
    connect(suggestions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseSuggestion(suggestions->row(item)); });

    // The trigger boxes lie over the frame, placed from the window's corner.
    txtBuy = new QLineEdit(this);
    txtBuy->setGeometry(tw(4260, 1380, 885, 300));
    txtSell = new QLineEdit(this);
    txtSell->setGeometry(tw(4260, 1740, 885, 300));
    fitBox(txtBuy, kPriceSamples);
    fitBox(txtSell, kPriceSamples);

    auto button = [&](const char* text, QRect place) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setGeometry(place);
        return b;
    };
    Command1 = button("Add", tw(5115, 2610, 795, 375));
    Command1->setDefault(true);
    Command2 = button("Del", tw(5100, 3120, 825, 390));
    cmdSave = button("Save", tw(1920, 3840, 795, 375));
    cmdCancel = button("Cancel", tw(2850, 3840, 795, 375));
    connect(Command1, &QPushButton::clicked, this, &frmSettings::Add);
    connect(Command2, &QPushButton::clicked, this, &frmSettings::Del);
    connect(cmdSave, &QPushButton::clicked, this, &frmSettings::Save);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSettings::CloseWithoutSaving);

    QWidget* order[] = {txtShare,  cmbcountry, txtRefresh, txtBuy,  txtSell,
                        lstshares, Command1,   Command2,   cmdSave, cmdCancel};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    for (QWidget* box : {static_cast<QWidget*>(txtShare), static_cast<QWidget*>(cmbcountry),
                         static_cast<QWidget*>(cmbcountry->lineEdit()),
                         static_cast<QWidget*>(txtRefresh), static_cast<QWidget*>(txtBuy),
                         static_cast<QWidget*>(txtSell), static_cast<QWidget*>(lstshares)})
        box->installEventFilter(this);
}

// Row n of the widget shows item n of list_. Selected, Del and Edit use the row as an index into
// list_, so each change has to be made on both sides.
void frmSettings::ShowList() {
    lstshares->clear();
    for (const std::string& item : list_.Items()) lstshares->addItem(Text(item));
}

std::optional<std::size_t> frmSettings::Selected() const {
    // A row can be current without being selected, and then nothing counts as chosen; Del and Edit
    // do nothing in that case.
    const int row = lstshares->currentRow();
    if (row < 0 || !lstshares->currentItem() || !lstshares->currentItem()->isSelected())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void frmSettings::Add() {
    const EntryBoxes boxes{Bytes(txtShare->text()), Bytes(txtBuy->text()), Bytes(txtSell->text()),
                           Bytes(txtRefresh->text()), Bytes(cmbcountry->currentText())};
    // An empty share box is passed over without a message, so a stray Enter does no harm.
    if (boxes.share.empty()) return;
    if (const std::optional<EntryBox> broken = BoxThatBreaksTheEntry(boxes)) {
        services_.dialogs.Message(BreakingBoxMessage(*broken), kErrorCaption,
                                  MessageStyle::Exclamation);
        Box(*broken)->setFocus();
        return;
    }
    // The widget gets its row only after list_ has accepted the entry, which keeps the two in
    // step.
    if (!list_.Add(boxes)) return;
    // Appended, not rebuilt: the selection stays where the user left it.
    lstshares->addItem(Text(list_.Items().back()));
    lstshares->repaint();
    // Refresh time and country keep their values, so several shares of one country can be entered
    // in a row.
    txtShare->clear();
    txtBuy->clear();
    txtSell->clear();
    txtShare->setFocus();
}

void frmSettings::Del() {
    const auto selected = Selected();
    // Delete refuses an empty optional, so selected is known to hold a row when it is dereferenced
    // below.
    if (!list_.Delete(selected)) return;
    RemoveRow(*selected);
}

void frmSettings::RemoveRow(std::size_t row) {
    // Left current, the row's removal would make its neighbour current and selected, and a
    // second Del would take that one too: nothing stays selected.
    lstshares->selectionModel()->clear();
    // takeItem only detaches the item and hands it to the caller, who has to delete it.
    delete lstshares->takeItem(static_cast<int>(row));
}

QWidget* frmSettings::Box(EntryBox box) const {
    switch (box) {
        case EntryBox::Share:
            return txtShare;
        case EntryBox::Country:
            return cmbcountry;
        case EntryBox::Refresh:
            return txtRefresh;
        case EntryBox::Buy:
            return txtBuy;
        case EntryBox::Sell:
            return txtSell;
    }
    return txtShare;
}

void frmSettings::Edit() {
    const auto selected = Selected();
    // The entry leaves the list as it enters the boxes, overwriting what stood there. Unless the
    // user adds it again, a later Save writes the file without it.
    const auto boxes = list_.Edit(selected, services_.state.ShareFields);
    if (!boxes) return;
    txtShare->setText(Text(boxes->share));
    txtBuy->setText(Text(boxes->buy));
    txtSell->setText(Text(boxes->sell));
    txtRefresh->setText(Text(boxes->refresh));
    cmbcountry->setCurrentText(Text(boxes->country));
    RemoveRow(*selected);
}

void frmSettings::Save() {
    // Saves the list alone: text still standing in the boxes and not yet added is not part of it.
    const SaveOutcome outcome = SaveEditorList(list_, services_.file, services_.state.FirstRun);
    if (outcome == SaveOutcome::KeepOpen) return;
    // On a first run the outcome is Close, so the editor ends without a reload and start-up goes
    // on.
    if (outcome == SaveOutcome::RestartAndClose && services_.restartMain) {
        // The editor stays on the screen, but takes no input, until the reload has finished.
        setEnabled(false);
        services_.restartMain();
    }
    accept();
}

// Changes to list_ live only in this window, so closing it without a write discards them.
void frmSettings::CloseWithoutSaving() { reject(); }

// Returns true when the text passes. Otherwise it shows the message and puts the focus back in the
// box, so callers need only stop what they were doing.
bool frmSettings::CheckTrigger(Trigger trigger) {
    QLineEdit* box = trigger == Trigger::Buy ? txtBuy : txtSell;
    if (TriggerAccepted(Bytes(box->text()), services_.locale)) return true;
    services_.dialogs.Message(TriggerMessage(trigger), kTriggerCaption, MessageStyle::Exclamation);
    box->setFocus();
    return false;
}

// Gives the trigger box that a click on target would take the focus from, or nullptr when neither
// box has the focus or the click would leave it there.
QLineEdit* frmSettings::TriggerBoxLeftBy(QWidget* target) const {
    QLineEdit* box = focusWidget() == txtBuy    ? txtBuy
                     : focusWidget() == txtSell ? txtSell
                                                : nullptr;
    if (!box || target == lblClose) return box;  // the close glyph's click closes the editor
    // The widget that the click gives the focus to, found as the toolkit finds it: the first
    // one up from the target that takes the focus by a click.
    auto focusTaker = [](QWidget* widget) {
        while (widget->focusProxy()) widget = widget->focusProxy();
        return widget;
    };
    // A click on the "Buy @" label, for example, climbs through Frame1 to the window without
    // meeting a widget that takes the focus, so no check is due. A click on another entry box
    // stops at that box and returns the trigger box.
    for (QWidget* widget = target; widget; widget = widget->parentWidget()) {
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return focusTaker(widget) == box ? nullptr : box;
        // The climb ends at the window, or at a widget that already holds the focus, since the
        // click would then move nothing.
        if (widget->isWindow() || focusTaker(widget)->hasFocus()) return nullptr;
    }
    return nullptr;
}

bool frmSettings::RefuseClick(QMouseEvent* event) {
    QWidget* target = childAt(event->position().toPoint());
    // childAt gives null over the bare window, which then stands as the target itself.
    QLineEdit* box = TriggerBoxLeftBy(target ? target : this);
    // The check runs before the click takes the focus; when it fails, the message has been
    // shown, the focus stays in the box and the click does nothing.
    return box && !CheckTrigger(box == txtBuy ? Trigger::Buy : Trigger::Sell);
}

bool frmSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle()) {
        // Mouse input seen by the window before any widget: the focus has not moved yet.
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // Kept until the release: a swallowed press must have its release swallowed too,
                // or a widget would receive a release without a press.
                clickRefused_ = RefuseClick(static_cast<QMouseEvent*>(event));
                return clickRefused_;
            case QEvent::MouseButtonRelease:
                if (!clickRefused_) break;
                clickRefused_ = false;
                return true;
            default:
                break;
        }
        return QDialog::eventFilter(watched, event);
    }
    // The open suggestion list has first call on its keys; otherwise Enter would add the entry and
    // Escape delete a row while the user is picking a suggestion.
    if (watched == txtShare && event->type() == QEvent::KeyPress &&
        SuggestionKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    if (watched == txtShare && event->type() == QEvent::FocusOut) {
        // A pause still running would otherwise end after the user has left the box and start a
        // search for nothing.
        suggestionPause_.stop();
        CloseSuggestions();
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command1->click();
            return true;
        }
        // Escape stands for Del here and removes the selected entry; it does not close the editor.
        if (key == Qt::Key_Escape) {
            Command2->click();
            return true;
        }
        // Tab and Shift+Tab leave a trigger box only when its text passes.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
            (watched == txtBuy || watched == txtSell))
            return !CheckTrigger(watched == txtBuy ? Trigger::Buy : Trigger::Sell);
    }
    if (event->type() == QEvent::FocusOut && (watched == txtBuy || watched == txtSell)) {
        // A message box or a popup takes the focus without the user leaving the box. Without this
        // exception the message of a failed check could itself call for another check.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Any other way out of the box within the editor is checked once the focus has moved.
        // Enter adds the entry and so empties the box before the focus leaves it.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const Trigger trigger = watched == txtBuy ? Trigger::Buy : Trigger::Sell;
            // The zero timer runs after the focus change is complete, so CheckTrigger's setFocus
            // is not undone by it. By then the editor may be closed, or disabled by Save during
            // the reload, and no message should appear.
            QTimer::singleShot(0, this, [this, trigger] {
                if (isVisible() && isEnabled()) CheckTrigger(trigger);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the place of QDialog's own handling, in which Escape would close the dialog. Enter clicks
// the focused button if there is one and otherwise adds.
void frmSettings::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            Command2->click();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
                focused->click();
                return;
            }
            Command1->click();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void frmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The native window exists only once the dialog is being shown, so this filter cannot be
    // installed in the constructor.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    raise();
    activateWindow();
}

void frmSettings::ShareTyped() {
    // The old suggestions belong to the text before this keystroke and go at once. start() also
    // restarts a running pause: keys at 0, 100 and 200 ms lead to one search, at 500 ms.
    CloseSuggestions();
    if (services_.search) suggestionPause_.start();
}

void frmSettings::SuggestionPauseEnded() {
    if (!services_.search) return;
    SuggestionRules::AfterPause next = suggestionRules_.PauseEnded(txtShare->text().toStdString());
    if (!next.ask) {
        ShowSuggestions(std::move(next.show));
        return;
    }
    services_.search->Find(*next.ask, [this, asked = *next.ask](ShareSearch::Result result) {
        ShowSuggestions(suggestionRules_.Answered(asked, txtShare->text().toStdString(),
                                                  std::move(result.found)));
    });
}

void frmSettings::ShowSuggestions(std::vector<ShareSuggestion> found) {
    // Shown only while the user is still in the box; the pause may run again for it.
    if (found.empty() || focusWidget() != txtShare || suggestionPause_.isActive()) return;
    // Row n of the list stands for element n here, and ChooseSuggestion relies on that; the two
    // are filled and emptied together.
    shownSuggestions_ = std::move(found);
    suggestions->clear();
    for (const ShareSuggestion& suggestion : shownSuggestions_)
        suggestions->addItem(QString::fromStdString(SuggestionLine(suggestion)));
    const int frame = 2 * suggestions->frameWidth();
    const int width = std::min(suggestions->sizeHintForColumn(0) + frame + 8, this->width() - 8);
    // Tall enough for every row, as the scroll bars are switched off. The rows must already be in
    // the list, since the size hints are measured from them.
    const int height = suggestions->count() * suggestions->sizeHintForRow(0) + frame;
    // The share box is a child of Frame1 and the list a child of the window, so the position has
    // to be mapped. In a window 400 wide with the box at 104, a list 300 wide starts at 400 - 4 -
    // 300 = 96, and one at the limit of 392 starts at 4.
    const QPoint below = txtShare->mapTo(this, QPoint(0, txtShare->height()));
    // Under the box, moved left as far as a long line needs to stay inside the editor.
    const int left = std::max(4, std::min(below.x(), this->width() - 4 - width));
    suggestions->setGeometry(left, below.y(), width, height);
    // Nothing is picked at first, so Enter still adds the entry until the user moves into the
    // list.
    suggestions->setCurrentRow(-1);
    suggestions->show();
    // Widgets created after the list, such as the trigger boxes, would otherwise cover it.
    suggestions->raise();
}

void frmSettings::CloseSuggestions() {
    suggestions->hide();
    suggestions->clear();
    shownSuggestions_.clear();
}

void frmSettings::ChooseSuggestion(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= shownSuggestions_.size()) return;
    // Copied out first, because CloseSuggestions empties the vector that the row refers to.
    const SuggestionChoice choice = ChoiceOf(shownSuggestions_[static_cast<std::size_t>(row)]);
    // A pause still running would search for the chosen code and open the list again.
    suggestionPause_.stop();
    CloseSuggestions();
    txtShare->setText(QString::fromStdString(choice.share));
    // The country box takes a country that it does not list as its text, as if typed there.
    cmbcountry->setCurrentText(QString::fromStdString(choice.country));
    txtShare->setFocus();
}

// Returns true when the key has been used up here, and false to let eventFilter treat it as usual.
bool frmSettings::SuggestionKey(int key) {
    if (!suggestions->isVisible()) return false;
    const int rows = suggestions->count();
    const int row = suggestions->currentRow();
    switch (key) {
        case Qt::Key_Down:
            // Wraps at the end: with three rows, Down goes from none (-1) to 0, 1, 2 and back to
            // 0. Up from row 0 or from none goes to the last row.
            suggestions->setCurrentRow(row + 1 < rows ? row + 1 : 0);
            return true;
        case Qt::Key_Up:
            suggestions->setCurrentRow(row > 0 ? row - 1 : rows - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no suggestion picked, Enter closes the list and adds, as it always does.
            if (row < 0) {
                CloseSuggestions();
                return false;
            }
            ChooseSuggestion(row);
            return true;
        case Qt::Key_Escape:
            CloseSuggestions();
            return true;
        default:
            return false;
    }
}

}  // namespace quotelark
