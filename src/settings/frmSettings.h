// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>

#include "common/SharedState.h"
#include "platform/DesktopTraits.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "platform/ShareSearch.h"
#include "settings/EditorRules.h"
#include "sharelist/ShareList.h"

namespace quotelark {

// Draws the list's entries with each tab as a jump to the next column heading.
class TabStopDelegate : public QStyledItemDelegate {
  public:
    TabStopDelegate(QList<int> stops, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    const QList<int>& Stops() const { return stops_; }
    // Every row this many pixels high; 0 for the height the style asks.
    void SetRowHeight(int pixels) { rowHeight_ = pixels; }

  private:
    QList<int> stops_;  // pixels from the start of the text
    int rowHeight_ = 0;
};

// The largest pixel size from `largest` down to `smallest` at which every text fits `width`
// x `height` pixels on one line in one of the families (tried in their order at each size);
// the smallest size in the first family when none fits.
QFont FittingFont(const QStringList& families, const QStringList& texts, int width, int height,
                  int largest, int smallest);

// The pixels a line edit gives its text across, inside its frame and margins.
int TextRoom(const QLineEdit* box);

// Texts the editor's boxes are made to hold whole: a share code of ten characters, a price,
// the minutes between refreshes.
inline const QStringList kShareCodeSamples = {
    QStringLiteral("ABCDEFGHIJ"), QStringLiteral("1234567890"), QStringLiteral("BTC-USD.XY")};
inline const QStringList kPriceSamples = {QStringLiteral("99999.99")};
inline const QStringList kRefreshSamples = {QStringLiteral("999")};
// The fewest whole rows the share list shows.
inline constexpr int kListRows = 3;

// What the settings editor needs from the rest of the program.
struct SettingsEditorServices {
    SharedState& state;
    ShareListFile& file;
    Dialogs& dialogs;
    Locale& locale;
    std::function<void()> restartMain;  // reloads the main controller from the saved file
    WindowTraits windows{};             // what the desktop lets the program do with its windows
    ShareSearch* search = nullptr;      // finds shares by name; none: no suggestions
};

// The settings editor: adds, edits, deletes and saves share entries. Shown modally; it is made
// afresh for every showing, so it always starts from the data file.
class frmSettings : public QDialog {
    Q_OBJECT
  public:
    explicit frmSettings(SettingsEditorServices services, QWidget* parent = nullptr);
    ~frmSettings() override;

    void Add();
    void Del();
    void Edit();
    void Save();
    void CloseWithoutSaving();
    // The trigger check of the buy or sell box; true when the box's text passes.
    bool CheckTrigger(Trigger trigger);

    const EditorList& List() const { return list_; }

    QLabel* Label5 = nullptr;
    QLabel* lblClose = nullptr;
    QFrame* Frame1 = nullptr;
    QLineEdit* txtShare = nullptr;
    QComboBox* cmbcountry = nullptr;
    QLineEdit* txtRefresh = nullptr;
    QLineEdit* txtBuy = nullptr;
    QLineEdit* txtSell = nullptr;
    QListWidget* lstshares = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    TabStopDelegate* listTabs = nullptr;
    // The suggestions under the share code box; hidden while there are none.
    QListWidget* suggestions = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildLayout();
    void ShowList();
    std::optional<std::size_t> Selected() const;
    // Removes a row of the list box and leaves no row selected.
    void RemoveRow(std::size_t row);
    QWidget* Box(EntryBox box) const;
    // The trigger box that a click on the target would leave, by taking the focus from it or
    // by closing the editor; nullptr when the click leaves no trigger box.
    QLineEdit* TriggerBoxLeftBy(QWidget* target) const;
    // Runs the trigger check for a click that would leave a trigger box; true when the check
    // failed and the click must do nothing.
    bool RefuseClick(QMouseEvent* event);

    // Suggestions: the pause after typing in the share code box, the search, the list.
    void ShareTyped();
    void SuggestionPauseEnded();
    void ShowSuggestions(std::vector<ShareSuggestion> found);
    void CloseSuggestions();
    void ChooseSuggestion(int row);
    // Keys for the open list of suggestions; true when the key was used.
    bool SuggestionKey(int key);

    SettingsEditorServices services_;
    EditorList list_;
    QTimer suggestionPause_;
    SuggestionRules suggestionRules_;
    std::vector<ShareSuggestion> shownSuggestions_;
    bool clickRefused_ = false;  // the release that ends a refused click is dropped as well
};

}  // namespace quotelark
