/*
 * Only the base constructor of the abstract recording panel interface.
 */
#include "receditors/MetadataWidgetInterface.h"

MetadataWidgetInterface::MetadataWidgetInterface(QWidget* parent) : QWidget(parent) {}
