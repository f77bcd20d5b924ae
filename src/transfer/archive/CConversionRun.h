#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// What a conversion of older data is asked to do: the mode and where its source lies.
struct CConversionRequest {
    // Mode -1: the staging folder the archive was unpacked into; mode -5: the DOS version's folder.
    QString filePath;
    // Mode -1: the unpacked database folder inside filePath and the dictionary file in it.
    QString folderName;
    QString dbName;
    // -1 older Windows version, -5 DOS version; any other value converts nothing.
    int archivTableIndex = 0;

    static constexpr int olderWindows = -1;
    static constexpr int dos = -5;
};

// The conversion run without a window, on the calling thread's connection: the checks of the source,
// then the emptying of the replaced tables and the copy in one transaction (a failure leaves the
// organisation as it was). The callbacks tell a window what to show.
class CConversionRun {
public:
    struct Listener {
        std::function<void(const QString &heading, int stepCount)> started;
        std::function<void(const QString &text)> stepText;
        std::function<void(int index, const QString &text)> step;
    };
    // Raises CKolvaryException with the failure's trail ("Nedalo sa nájst súbor:..." for a missing source).
    static void run(QSqlDatabase db, const CConversionRequest &request, const Listener &listener);
};
