// Workbooks made by the tests: .xls through Python's xlwt, .xlsx through libxlsxwriter, and
// hand-made .xlsx packages (any XML, any part size) through libzip.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace sheettest {

// Runs a Python script with xlwt imported and `path` as the variable `path`; the script saves
// its workbook there. Fails the running test when Python fails.
bool writeXls(const QString &path, const QString &script);

// A zip of the parts, deflated at the fastest level.
bool writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts);

// A zip with one part of `size` bytes made on the fly by `chunk` (called with the offset),
// besides the given small parts: for parts far larger than the test wants to hold.
bool writeZipWithGenerated(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts,
                           const QString &bigName, qint64 size,
                           std::function<QByteArray(qint64 offset)> chunk);

// The minimal package of one worksheet: the given sheet XML body (inside <sheetData>), shared
// strings (<si> elements), styles (cellXfs <xf> elements and numFmts), workbook properties.
std::vector<std::pair<QString, QByteArray>> package(const QByteArray &sheetData,
                                                    const QByteArray &sharedItems = {},
                                                    const QByteArray &numFmts = {},
                                                    const QByteArray &cellXfs = {},
                                                    const QByteArray &workbookPr = {});

// The process's peak resident memory (kB) since the last resetPeakMemory().
long peakMemoryKb();
void resetPeakMemory();

} // namespace sheettest
