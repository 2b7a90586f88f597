/*
 * Binds the page to its services by reference and stores its tab title.
 */
#include "widgets/property_page.h"

CPropertyPage::CPropertyPage(PageServices& services, const QString& title, QWidget* parent)
    : QWidget(parent), services_(services), title_(title) {}
