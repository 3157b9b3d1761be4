#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/dts/package.h"

class clsGeneralData;
class clsConnections;
namespace platform::ado {
class Connection;
}

// A package connection that reaches a stored connection.
std::unique_ptr<platform::dts::PackageConnection> PackageConnectionFor(
    const platform::dts::Package& package, const clsConnections& connection, int id);

// Puts the profile's connection data into the package's variables, where its
// transformations may read them.
void AddPackageGlobalVariables(platform::dts::Package& package, clsGeneralData& profile);

// Builds the package that copies one side of the profile into its fresh work table: the
// source table into tbl_source_tmp (side 0), or the destination table into tbl_dest_tmp
// (side 1), both under the destination's column names; only the rows `condition` (in the
// side's SQL) picks, when given; into the work table `into` instead, when given.
std::unique_ptr<platform::dts::Package> BuildCopyPackage(clsGeneralData& profile, int side,
                                                         const QString& condition = {},
                                                         const QString& into = {});

// How a failed step of a package reads to the operator: "<step> in the <package's
// description> failed.", then the error's code, source and description, a line each.
QString StepFailedText(const platform::dts::Package& package, const platform::dts::Step& step);

// Makes the side's fresh copy anew (CreateFreshCopy) and runs its copy package on the work
// connection. False, logged, when a side cannot be read or the copy fails; a failed copy step
// is also shown.
bool StartCopySourceToDestination(clsGeneralData& profile, int side);

// Empties the fresh copy this run made of the side and reads into it the side's rows that
// one of `rows` picks (WrittenRowConditions), or, nullopt, the whole side. False, logged, as
// above.
bool ReadSideAgain(clsGeneralData& profile, int side, const std::optional<QStringList>& rows);

// Copies, as the side's fresh copy would hold them, the side's rows that one of `rows` picks
// (nullopt: every row) into the work table `into`, reading the side through `sideConnection`
// (open, possibly in a transaction whose changes the copy is to see). False, logged, as
// above.
bool CopySideRowsInto(clsGeneralData& profile, int side, platform::ado::Connection& sideConnection,
                      const QString& into, const std::optional<QStringList>& rows);
