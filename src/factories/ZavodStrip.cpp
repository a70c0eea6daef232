#include "ZavodStrip.h"

ZavodStrip::ZavodStrip(AppContext& context, std::function<void(bool)> setZavodEditMode,
                       std::function<bool()> hasCurrentZavod, QWidget* parent)
    : QWidget(parent), m_context(context), m_setZavodEditMode(std::move(setZavodEditMode)),
      m_hasCurrentZavod(std::move(hasCurrentZavod))
{
    setObjectName(QStringLiteral("ZavodStrip"));
    setFixedSize(kWidth, kHeight);
}

void ZavodStrip::FillStripArrays() {}

void ZavodStrip::LoadStrip()
{
    StripCount = 0;
    m_setZavodEditMode(false);
    if (!m_hasCurrentZavod()) {
        SetStripActive(false);
        return;
    }
    SetStripActive(true);
}

void ZavodStrip::ClearStripSlots() {}

void ZavodStrip::SetStripActive(bool) {}

void ZavodStrip::RemoveStripHighlights() {}
