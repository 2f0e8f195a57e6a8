#pragma once
// Our own small wizard dialog: pages in a stack, a header with the interior page's title and
// subtitle, and Back, Next, Finish and Cancel buttons that the pages enable with SetButtons. Pages
// move the sheet on programmatically (PressNext, PressFinish), as the workers' wizard-next does; a
// cancelled sheet takes no more presses (a worker's late wizard-next or finish does nothing).
// Thread rule: GUI thread only. Ownership: the sheet owns its pages (Qt parent).
// Failure: none; Next on the last page and Back on the first do nothing.

#include "updater/core/language.hpp"

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class QHBoxLayout;
class QImage;
class QLabel;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QStackedWidget;

namespace frelvane {

// Button flags of SetButtons.
enum WizardButton : int {
  kWizardBack = 1,
  kWizardNext = 2,
  kWizardFinish = 4,
  kWizardDisabledFinish = 8,
};

// What OnWizardNext and OnWizardBack answer.
inline constexpr int kWizardGo = 0;
inline constexpr int kWizardStay = -1;

class WizardSheet;

// A page of the sheet; the names follow the wizard pages they replace.
class WizardPage : public QWidget {
public:
  explicit WizardPage(QWidget* parent = nullptr) : QWidget(parent) {}

  virtual void OnInitDialog() {}
  virtual void OnSetActive() {}
  virtual int OnWizardNext() { return kWizardGo; }
  virtual int OnWizardBack() { return kWizardGo; }
  virtual bool OnWizardFinish() { return true; }

  // Exterior pages (the first and the last) show no header.
  bool exterior = false;
  std::string headerTitle, headerSubtitle;
  WizardSheet* sheet() const { return sheet_; }

private:
  friend class WizardSheet;
  WizardSheet* sheet_ = nullptr;
  bool initialised_ = false;
};

class WizardSheet : public QDialog {
public:
  explicit WizardSheet(const std::string& caption, QWidget* parent = nullptr);

  void AddPage(WizardPage* page);
  void SetActivePage(int index);
  int activeIndex() const;
  WizardPage* activePage() const;

  void SetButtons(int flags);
  int buttons() const { return flags_; }
  void PressNext();
  void PressBack();
  void PressFinish();

  // The buttons' texts from the language's [MAIN] section (English where it has none).
  void TranslateButtons(const CLanguage& language);

  // The picture at the right of the interior pages' header.
  void SetHeaderPicture(const QImage& picture);
  QLabel* headerPictureLabel() const { return headerPicture_; }

  // Puts a widget at the left end of the button row (after those put there before).
  void AddButtonRowWidget(QWidget* widget);

  QPushButton* backButton() const { return back_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* finishButton() const { return finish_; }
  QPushButton* cancelButton() const { return cancel_; }

protected:
  // The first show sizes the sheet for the interior pages' header too, so the sheet keeps one
  // size on every page and is centred at that size.
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

private:
  void ShowHeader(const WizardPage& page);

  std::vector<WizardPage*> pages_;
  QStackedWidget* stack_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* headerTitle_ = nullptr;
  QLabel* headerSubtitle_ = nullptr;
  QLabel* headerPicture_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QHBoxLayout* buttonRow_ = nullptr;
  int leftWidgets_ = 0;
  int flags_ = 0;
  bool sized_ = false;
  bool shown_ = false;  // shown and centred once
  bool cancelled_ = false;  // rejected: no page moves and nothing finishes any more
};

}  // namespace frelvane
