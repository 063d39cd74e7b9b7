// The record's field table names the dialog's edit boxes by number; those numbers must be the
// template's.
#include "app/dialog_ids.h"
#include "identity/record_fields.h"

namespace kr {

static_assert(FieldInfo(RecordField::kCountry).control == IDC_COUNTRY);
static_assert(FieldInfo(RecordField::kFwVersion).control == IDC_FW_VERSION);
static_assert(FieldInfo(RecordField::kHwVersion).control == IDC_HW_VERSION);
static_assert(FieldInfo(RecordField::kDateCode).control == IDC_DATE_CODE);
static_assert(FieldInfo(RecordField::kSerialNumber).control == IDC_SERIAL_NUMBER);
static_assert(FieldInfo(RecordField::kDistributor).control == IDC_DISTRIBUTOR);
static_assert(FieldInfo(RecordField::kModel).control == IDC_MODEL);

}  // namespace kr
