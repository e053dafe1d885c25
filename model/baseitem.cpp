#include "baseitem.h"

BaseItem::BaseItem() = default;
BaseItem::~BaseItem() = default;

void BaseItem::getXML(QXmlStreamWriter&) {}

void BaseItem::fromXML(QDomNode) {}

void BaseItem::update(bool) {}
