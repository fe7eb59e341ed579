#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Frameworks/QXClasses/QXBaseInjectorService.h"

#include <QString>

#include <vector>

// The application's locator: objects by protocol from its own tables, in a fixed
// order (views, toolbar panels, services, models, a variant's special entries),
// then from the core library's locator it falls back to.
class QXInjectorService : public QXBaseInjectorService {
public:
    enum class Table { DeepLayer, Toolbar, Service, Model };

    explicit QXInjectorService(const QXBaseInjectorService* coreLocator = nullptr);

    // The process's locator with the application's tables, falling back to the core locator last set.
    static QXInjectorService& shared();
    static void setSharedCoreLocator(const QXBaseInjectorService* coreLocator);

    // A row: requests for `Protocol` make the class named `className` (its product subclass when registered).
    template <class Protocol> void addEntry(Table table, const QString& className)
    {
        rows(table).push_back({ typeid(Protocol), className });
    }

    // The object, handed the document first when it shows one.
    template <class Protocol>
    std::shared_ptr<Protocol> makeInstanceByProtocol(const std::shared_ptr<QXMainModelProtocol>& mainModel) const
    {
        auto object = QXBaseInjectorService::makeInstanceByProtocol<Protocol>();
        if (auto* content = dynamic_cast<QXContentProtocol*>(object.get()))
            content->setMainModel(mainModel);
        return object;
    }
    using QXBaseInjectorService::makeInstanceByProtocol;

    // The class behind a protocol without making it, or an empty name.
    QString resolveImplementationClassForProtocol(std::type_index protocol) const;

protected:
    std::shared_ptr<void> makeInstance(std::type_index protocol) const override;
    // A variant's extra entries; none here.
    virtual std::shared_ptr<void> specialInstanceForProtocol(std::type_index protocol) const;

private:
    struct Row {
        std::type_index protocol;
        QString className;
    };
    std::vector<Row>& rows(Table table) { return m_tables[int(table)]; }
    void addApplicationTables();

    std::vector<Row> m_tables[4];
};
