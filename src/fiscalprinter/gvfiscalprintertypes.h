#ifndef GVFISCALPRINTERTYPES_H
#define GVFISCALPRINTERTYPES_H

// Printer families the fiscal driver serves; the values travel through callers' code and stay fixed.
enum _GVFiscalPrinterType {
    FP_POSNET = 0,
    FP_OPTIMUS = 2
};

// Kept for the caller; the printer is always switched to the same error reporting mode.
enum _GVFiscalPrinterErrorHandling {
    FP_ERRORS_DEFAULT = 0,
    FP_ERRORS_REPORTED = 1
};

#endif // GVFISCALPRINTERTYPES_H
