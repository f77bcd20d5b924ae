/*
 * Holds the widgets of one grave place and turns the user's actions into signals, leaving checks,
 * questions and saving to CGravePlaceWindow. The window fills it in a fixed order, lists, values,
 * picture, and reads it back through values(), picture() and note(). The controls are handed out
 * as pointers so that the window can attach checks to them, move the focus and disable the panel.
 */
#pragma once

#include "CGravePlaceChecks.h"
#include "CGravePlaceLists.h"

#include <QByteArray>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The controls of a grave place: the cemetery with its name and address, section, row, grave number,
// grave type, note, number of buried, the two flags and the picture. A user's change reports edited().
class CGravePlaceForm : public QWidget {
    Q_OBJECT
public:
    explicit CGravePlaceForm(QWidget *parent = nullptr);

    // Comes before setValues in showLoaded, so the lists are in place when the values arrive,
    // among them the cemetery and type preset for a blank place.
    void setLists(const QList<CGravePlaceLists::Cintorin> &cemeteries, const QList<CGravePlaceLists::TypHrobu> &types);
    void setValues(const GravePlaceValues &v);
    // The number of buried in here is what the field shows; checkBeforeSave replaces it in its
    // copy with the recorded count.
    GravePlaceValues values() const;
    void setPicture(const QByteArray &stored);
    // These bytes are what the window hands to the session's save; the path beside them is not
    // passed on.
    QByteArray picture() const { return m_picture; }
    void setPicturePath(const QString &path);
    QString picturePath() const;
    QString note() const { return m_note; }
    void setNote(const QString &note);

    QComboBox *cintorin() const { return m_cintorin; }
    QLineEdit *sekcia() const { return m_sekcia; }
    QLineEdit *rad() const { return m_rad; }
    QLineEdit *cislo() const { return m_cislo; }
    QComboBox *typ() const { return m_typ; }
    QCheckBox *updateSadzba() const { return m_updateSadzba; }
    QLineEdit *poznamka() const { return m_poznamka; }
    QLineEdit *pocetPochov() const { return m_pocet; }
    QPushButton *hladat() const { return m_hladat; }
    QPushButton *vymazat() const { return m_vymazat; }
    QGroupBox *panel() const { return m_panel; }

signals:
    // The window answers by marking the session as edited, which enables its save button at the
    // next timer tick.
    void edited();
    void deceasedRequested();
    void noteRequested();
    void browseRequested();
    void clearPictureRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCemetery();

    QGroupBox *m_panel;
    QComboBox *m_cintorin;
    QLineEdit *m_nazov;
    QLineEdit *m_adresa;
    QLineEdit *m_sekcia;
    QLineEdit *m_rad;
    QLineEdit *m_cislo;
    QComboBox *m_typ;
    QCheckBox *m_updateSadzba;
    QLineEdit *m_poznamka;
    QLineEdit *m_pocet;
    QCheckBox *m_pamiatka;
    QCheckBox *m_vojnovy;
    QLabel *m_image;
    QLineEdit *m_path;
    QPushButton *m_hladat;
    QPushButton *m_vymazat;
    QList<CGravePlaceLists::Cintorin> m_cemeteries;
    QByteArray m_picture;
    QString m_note;
    bool m_loading = false;
};
