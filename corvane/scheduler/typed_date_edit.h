#pragma once

#include <QDate>
#include <QDateEdit>
#include <QString>

// A date box whose date can also be typed whole, as in a text box: a digit typed at the start
// of the box (all of it chosen, or its day) begins a date of its own, day, month and year
// apart by "/", "." or "-"; the parts not typed yet keep the box's date, and the box's date
// follows each key. Qt's own box takes keys part by part only: a whole date typed over it
// kept its day, and a separator after the day's second digit skipped the month.
class TypedDateEdit : public QDateEdit {
  public:
    explicit TypedDateEdit(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    bool startsAtTheBeginning() const;
    void showTyped();
    void endTyping();

    bool typing_ = false;
    QString typed_;
    QDate before_;  // the date when the typing began: it fills the parts not typed
};

// The date `typed` ("20/4", "20/04/2024", "2.4.24") reads as, its missing parts taken from
// `base`; a two-digit year is of this century. Invalid when it is no date.
QDate typedDate(const QString& typed, const QDate& base);
