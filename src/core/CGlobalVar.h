#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// The one settings object of the running program: the program clock, database folder and file
// names, the current organisation, the signed-in user, the fixed names of the shared working
// tables and the fixed table lists. It reads no file and touches no database itself (apart from
// the register login, which is a setting of INI/BasedConfig.ini); the main window, the organisation
// chooser and the sign-in fill it, everything else only reads it.
//
// Setters run on the main thread. Worker threads read the clock, which is guarded, and names that
// are set before any worker starts.
class CGlobalVar {
public:
    static CGlobalVar &instance();

    // Program clock: the present moment of every ModifyDate stamp and lease-period test.
    void SetServerTime(const QDateTime &time);
    QDateTime GerverTime() const;

    // Database folders and files.
    void setRootDBFolderName(const QString &v) { m.rootDBFolderName = v; }
    QString getRootDBFolderName() const { return m.rootDBFolderName; }
    void setDefaultDBFolderName(const QString &v) { m.defaultDBFolderName = v; }
    QString getDefaultDBFolderName() const { return m.defaultDBFolderName; }
    void setDefaultDbName(const QString &v) { m.dbDefaultName = v; }
    QString getDefaultDbName() const { return m.dbDefaultName; }
    void setDBUsersDbName(const QString &v) { m.dbUsersDBName = v; }
    QString getDBUsersDbName() const { return m.dbUsersDBName; }
    void setBasedDBFolderName(const QString &v) { m.basedDBFolderName = v; }
    QString getBasedDBFolderName() const { return m.basedDBFolderName; }
    void setDbFolderName(const QString &v) { m.dbFolderName = v; }
    QString getDbFolderName() const { return m.dbFolderName; }
    void setDbName(const QString &v) { m.dbName = v; }
    QString getDbName() const { return m.dbName; }

    // Organisation and window.
    void setTxtIco(const QString &v) { m.txtIco = v; }
    QString getTxtIco() const { return m.txtIco; }
    void setTxtOrganizacia(const QString &v) { m.txtOrganizacia = v; }
    QString getTxtOrganizacia() const { return m.txtOrganizacia; }
    void setOkresOrganizacie(const QString &v) { m.okresOrganizacie = v; }
    QString getokresOrganizacie() const { return m.okresOrganizacie; }
    void setkodObce(const QString &v) { m.kodObce = v; }
    QString getkodObce() const { return m.kodObce; }
    void setFormCaption(const QString &v) { m.frmCaption = v; }
    QString getFrmCaption() const { return m.frmCaption; }

    // Index-file paths of the per-user list indexes.
    void setZmluvaIndexFileName(const QString &v) { m.zmluvaIndexFileName = v; }
    QString getZmluvaIndexFileName() const { return m.zmluvaIndexFileName; }
    void setHroboveMiestaIndexFileName(const QString &v) { m.hrobovemiestaIndexFileName = v; }
    QString getHroboveMiestaIndexFileName() const { return m.hrobovemiestaIndexFileName; }
    void setZosnulyIndexFileName(const QString &v) { m.zosnulyIndexFileName = v; }
    QString getZosnulyIndexFileName() const { return m.zosnulyIndexFileName; }
    void setPlatobneUdajeIndexFileName(const QString &v) { m.platobneUdajeIndexFileName = v; }
    QString getPlatobneUdajeIndexFileName() const { return m.platobneUdajeIndexFileName; }
    void setDlznikIndexFileName(const QString &v) { m.dlznikIndexFileName = v; }
    QString getDlznikIndexFileName() const { return m.dlznikIndexFileName; }
    void setNajomnikPelmoIndexFileName(const QString &v) { m.najomnikPelmoIndexFileName = v; }
    QString getNajomnikPelmoIndexFileName() const { return m.najomnikPelmoIndexFileName; }
    void setGrafHroboveMiestaIndexFileName(const QString &v) { m.grafHrobovemiestaIndexFileName = v; }
    QString getGrafHroboveMiestaIndexFileName() const { return m.grafHrobovemiestaIndexFileName; }
    void setCintorinyIndexFileName(const QString &v) { m.cintorinyIndexFileName = v; }
    QString getCintorinyIndexFileName() const { return m.cintorinyIndexFileName; }
    void setTypHrobovIndexFileName(const QString &v) { m.typHrobovIndexFileName = v; }
    QString getTypHrobovIndexFileName() const { return m.typHrobovIndexFileName; }
    void setTypHrobovSadzbyIndexFileName(const QString &v) { m.typHrobovSadzbyIndexFileName = v; }
    QString getTypHrobovSadzbyIndexFileName() const { return m.typHrobovSadzbyIndexFileName; }

    // Names of the shared working tables: temporary tables of the connection.
    static QString getTemporaryTableNameZosnulyInZosnulyTemp() { return QStringLiteral("tmp_TempZosnulyInZosnulyTemp"); }
    static QString getTemporaryTableNameZosnulyInZmluva() { return QStringLiteral("tmp_TempZosnulyInZmluva"); }
    // Spelt "Mista", not "Miesta".
    static QString getTemporaryTableNameHrobMiestoInZmluva() { return QStringLiteral("tmp_TempHroboveMistaInZmluva"); }
    static QString getTemporaryTableNameObdobie() { return QStringLiteral("tmp_TempObdobie"); }
    static QString getTemporaryTableNamePlatobneUdajeInZmluva() { return QStringLiteral("tmp_TempPlatobneUdajeInZmluva"); }
    static QString getTemporaryTableNamePlatobneUdaje() { return QStringLiteral("tmp_TempPlatobneUdaje"); }
    static QString getTemporaryTableNameDlznik() { return QStringLiteral("tmp_TempDlznik"); }
    static QString getTempTypHrobovAdsTableName() { return QStringLiteral("tmp_TempViewDataTypHrobov"); }
    static QString getTempTypHrobovSadzbyAdsTableName() { return QStringLiteral("tmp_TempViewDataTypHrobovSadzby"); }
    static QString getTempTypHrobovSadzbyPovodAdsTableName() { return QStringLiteral("tmp_TempViewDataTypHrobovSadzbyPovod"); }
    static QString getTemporaryTableNameNajomnikPelmo() { return QStringLiteral("tmp_TempNameNajomnikPelmo"); }
    static QString getTempCintorinyAdsTableName() { return QStringLiteral("tmp_TempCintoriny"); }
    // A real table, not a working table.
    static QString getTbNameTBFormularZmluvy() { return QStringLiteral("tbEditedFormular"); }

    // Backup archives.
    void setZalohaZipFileName(const QString &v) { m.zalohaZipFileName = v; }
    QString getZalohaZipFileName() const { return m.zalohaZipFileName; }
    QString getZalohaNamePrepozition() const { return QStringLiteral("ZalKLV") + m.dbFolderName; }
    static QString getOldZalohaNamePrepozition() { return QStringLiteral("ZalohaKolvary"); }
    QStringList getDovoleneVerzieNaArchiv() const { return m.dovoleneVerzieNaArchiv; }
    // Whether a restore accepts the archive: its file name begins (case-sensitively) with this
    // organisation's prefix or the older versions' prefix, followed by an accepted version.
    bool IsEqualsVersia(const QString &fileName) const;

    // INI paths.
    void setBasegConfigIniFilePath(const QString &v) { m.basegConfigIniFilePath = v; }
    QString getBasegConfigIniFilePath() const { return m.basegConfigIniFilePath; }
    void setDialogIniFilesPath(const QString &v) { m.dialogIniFilesPath = v; }
    QString getDialogIniFilesPath() const { return m.dialogIniFilesPath; }

    // Signed-in user. The password value is the stored digest, never shown or logged.
    void setprogUserID(const QString &v) { m.progUserID = v; }
    QString getprogUserID() const { return m.progUserID; }
    void setprogUserName(const QString &v) { m.progUserName = v; }
    QString getprogUserName() const { return m.progUserName; }
    void setprogUserPassw(const QString &v) { m.progUserPassw = v; }
    QString getprogUserPassw() const { return m.progUserPassw; }
    void setprogUserAuthority(const QString &v) { m.progUserAuthority = v; }
    QString getprogUserAuthority() const { return m.progUserAuthority; }

    // Table objects two windows share. The map tables are owned by the main window: the
    // destroy calls only clear the present flag; a table deleted elsewhere reads as null.
    void setAdsTableGrafHrobMiesta(QObject *table);
    QObject *getAdsTableGrafHrobMiesta() const { return m.adsTableGrafHrobMiesta; }
    void destroyAdsTableGrafHrobMiesta() { m.isAdsTableGrafHrobMiesta = false; }
    bool getIsAdsTableGrafHrobMiesta() const { return m.isAdsTableGrafHrobMiesta; }
    void setAdsTableGrafZosnuly(QObject *table);
    QObject *getAdsTableGrafZosnuly() const { return m.adsTableGrafZosnuly; }
    void destroyAdsTableGrafZosnuly() { m.isAdsTableGrafZosnuly = false; }
    bool getIsAdsTableGrafZosnuly() const { return m.isAdsTableGrafZosnuly; }
    // The grave-type editor's rate table: owned here once stored, freed by destroy.
    void setAdsTableTypHrobovSadzby(QObject *table);
    QObject *getAdsTableTypHrobovSadzby() const { return m.adsTableTypHrobovSadzby; }
    void destroyAdsTableTypHrobovSadzby();
    bool getIsAdsTableTypHrobovSadzby() const { return m.isAdsTableTypHrobovSadzby; }

    // Other values.
    static QString getDefReportPath() { return QStringLiteral("DefReporty"); }
    static QString getReportPath() { return QStringLiteral("Reporty"); }
    static QString getClientName() { return QStringLiteral("tarvelio"); }
    // The login to the residents'-register program's database: settings of INI/BasedConfig.ini
    // (the file named by getBasegConfigIniFilePath, else the home folder's).
    QString getUserNameToPelmoDB() const;
    QString getUserNameToPelmoPassw() const;
    static QString getFileDirNameTramix() { return QStringLiteral("Tramix"); }
    static QString getFileDirNamePelmo() { return QStringLiteral("Pelmo"); }
    static QString getFileDirNamePelmoData() { return QStringLiteral("Data"); }
    static QString getTextTlacPata() { return QStringLiteral("Vytvorené v programe Tramix-Lumenor"); }
    int getLehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia() const
    {
        return m.LehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia;
    }
    void setOpendialogFilterIndex(int i) { m.opendialogFilterIndex = i; }
    int getOpendialogFilterIndex() const { return m.opendialogFilterIndex; }
    void setSposPlatNaZml(bool b) { m.globSposPlatNaZml = b; }
    bool getSposPlatNaZml() const { return m.globSposPlatNaZml; }

    // Fixed lists; each call gives a fresh copy.
    static QStringList getTableNames();
    static QStringList getkotelezoOregTablak();
    static QStringList getupdatelendoTablak();
    QStringList getSuborNames() const;

    // Back to the state of a fresh start (for a new sign-in in tests and tools).
    void reset();

    CGlobalVar(const CGlobalVar &) = delete;
    CGlobalVar &operator=(const CGlobalVar &) = delete;

private:
    CGlobalVar();

    // Everything but the clock's guard, so that reset() is one assignment.
    struct State {
        QDateTime serverTime;
        QString zalohaZipFileName;
        QStringList dovoleneVerzieNaArchiv{QStringLiteral("1200"), QStringLiteral("1201")};
        QString zmluvaIndexFileName;
        QString hrobovemiestaIndexFileName;
        QString zosnulyIndexFileName;
        QString platobneUdajeIndexFileName;
        QString dlznikIndexFileName;
        QString najomnikPelmoIndexFileName;
        QString grafHrobovemiestaIndexFileName;
        QString cintorinyIndexFileName;
        QString rootDBFolderName;
        QString dbFolderName;
        QString defaultDBFolderName;
        QString dbName;
        QString dbDefaultName;
        QString basedDBFolderName;
        QString dbUsersDBName;
        QString frmCaption;
        QString txtOrganizacia;
        QString txtIco;
        QString okresOrganizacie;
        QString kodObce;
        int opendialogFilterIndex = 1;
        QString basegConfigIniFilePath;
        QString dialogIniFilesPath;
        int LehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia = 4;
        QPointer<QObject> adsTableGrafHrobMiesta;
        QPointer<QObject> adsTableGrafZosnuly;
        bool isAdsTableGrafHrobMiesta = false;
        bool isAdsTableGrafZosnuly = false;
        QString progUserID;
        QString progUserName;
        QString progUserPassw;
        QString progUserAuthority;
        QString typHrobovIndexFileName;
        QString typHrobovSadzbyIndexFileName;
        QPointer<QObject> adsTableTypHrobovSadzby;
        bool isAdsTableTypHrobovSadzby = false;
        bool globSposPlatNaZml = false;
    };

    mutable QMutex m_clockMutex;
    State m;
};
