#pragma once

#include <QDialog>

class QLabel;
class QTabWidget;

// The about box "O programe": the maker, the program's product name and its file version, read
// from the program's version texts by name.
class TFFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFFAbout(QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;
    QLabel *Label6 = nullptr; // the maker's short name
    QLabel *Label7 = nullptr; // a blank and the product name
    QLabel *Label5 = nullptr; // a blank and the file version
    QLabel *Label4 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
