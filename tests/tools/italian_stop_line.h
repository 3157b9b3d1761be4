#pragma once

#include <QString>

// A folder sync's stop line as an unattended job mails it in Italian: "più", "è" and "…",
// and longer than a mail's line.
inline const QString kItalianStopLine = QStringLiteral(
    "La cartella locale /srv/uscita non contiene più 9 dei 10 elementi che la "
    "sincronizzazione di cartella Uscita vi registra: nulla è stato eliminato sul WEB. "
    "Sarebbero stati eliminati 9 elementi: fattura-1.pdf, fattura-2.pdf, fattura-3.pdf, …. Se "
    "l'eliminazione è voluta, avviare il processo una volta con l'opzione --allow-deletions "
    "(corvane --allow-deletions /Uscita/c).");
