#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;

// The tag picker ("Tlač-Tags"): the contract letter's tags as check boxes in four groups; "Vybrať" gives
// the chosen tags, each followed by a blank, for the editor to insert.
class TFTlacoveZostavyTags : public QDialog {
    Q_OBJECT
public:
    explicit TFTlacoveZostavyTags(QWidget *parent = nullptr);
    // The tags chosen in the last showing; empty when the window was closed without "Vybrať".
    QString getsaveTags() const { return m_result; }
    const QList<QCheckBox *> &boxes() const { return m_boxes; }
    void vybrat();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QCheckBox *> m_boxes;
    QString m_result;
};
