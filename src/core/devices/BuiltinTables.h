#pragma once

#include "Variable.h"

#include <QList>

namespace kelvo::builtin {

// The built-in variable tables as the devices' firmware defines them, in
// table order; Variable, Ident and Format are left empty, and the Dorvik's
// and Ferrel's AdrVarInPrib too: the loader computes them.
QList<TVariable> zelvarTable();
QList<TVariable> dorvikTable();
QList<TVariable> ferrelTable();

} // namespace kelvo::builtin
