#pragma once

#include "CMapLayout.h"
#include "CZone.h"

#include <QDialog>
#include <QPointer>

class CMapItem;
class CMapView;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TDMDefault;
class TMyThread;

// "Automatická grafická mapa": the cemeteries drawn as frames of sections with a symbol per grave
// place, drawn by a worker while the window stays usable. Shows the grave under the mouse, opens the
// grave-place editor read-only for a clicked grave and finds a grave by its four identifiers.
class TFGraf_mapa : public QDialog {
    Q_OBJECT
public:
    explicit TFGraf_mapa(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFGraf_mapa() override;

    // The main window's menu command: creates the window, shows it modally, frees it.
    static void Automatickamapa(TDMDefault &dm, QWidget *owner);

    // Starts the drawing run (done once, when the window is first shown).
    void start();
    bool isDrawing() const;
    const CZone &zone() const { return m_zone; }
    CMapItem *mapItem() const { return m_item; }
    CMapView *view() const { return m_view; }
    int hladanieRgn() const { return m_hladanieRgn; }
    // Runs the search on the four search fields.
    void hladat();
    // Clears the highlight, as the search does before it looks again.
    void clearHighlight();

    // Search panel and information fields, by their roles.
    QWidget *Panel_Hladat = nullptr;
    QLineEdit *Edit_ZmluvaCintorinCislo = nullptr;
    QLineEdit *Edit_ZmluvaHrobSekcia = nullptr;
    QLineEdit *Edit_ZmluvaHrobRad = nullptr;
    QLineEdit *Edit_ZmluvaHrobCislo = nullptr;
    QPushButton *Button_Hladat = nullptr;
    QPushButton *BitBtn_HladatZmluva = nullptr;
    QLineEdit *Edit_CintorinCislo = nullptr;
    QLineEdit *Edit_Sekcia = nullptr;
    QLineEdit *Edit_Rad = nullptr;
    QLineEdit *Edit_Cislo = nullptr;
    QLabel *Label_Zosnuly = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QAction *actHladat = nullptr;

signals:
    void drawingFinished();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void sized(const CMapImageCounts &counts, int places);
    void drawn(const CMapBlock &block);
    void workerEnded();
    void hover(QPoint at);
    void click(QPoint at);
    void showSearch();
    void closeSearch();
    QList<QLineEdit *> searchFields() const;

    TDMDefault &m_dm;
    QGraphicsScene *m_scene = nullptr;
    CMapView *m_view = nullptr;
    CMapItem *m_item = nullptr;
    CZone m_zone;
    CMapImageCounts m_counts;
    QRect m_drawn;
    QPointer<TMyThread> m_worker;
    bool m_started = false;
    int m_hladanieRgn = -1;
    int m_placesDone = 0;
    QTimer *m_progressTimer = nullptr;
};
