#include "app/globals.h"

#include "model/company.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/options.h"

EntityCollection *Globals::companies()
{
    if (!m_companies)
        m_companies = new EntityCollection([](QObject *parent) { return new Company(parent); });
    return m_companies;
}

EntityCollectionWithAll *Globals::projects()
{
    if (!m_projects)
        m_projects =
            new EntityCollectionWithAll([](QObject *parent) { return new Project(parent); });
    return m_projects;
}

EntityCollection *Globals::tickets()
{
    if (!m_tickets)
        m_tickets = new EntityCollection([](QObject *parent) { return new Ticket(parent); });
    return m_tickets;
}

Company *Globals::companyById(int id)
{
    return qobject_cast<Company *>(companies()->entityById(id));
}

Project *Globals::projectById(int id)
{
    return qobject_cast<Project *>(projects()->entityById(id));
}

Ticket *Globals::ticketById(int id)
{
    return qobject_cast<Ticket *>(tickets()->entityById(id));
}

Project *Globals::projectAt(int index)
{
    return qobject_cast<Project *>(projects()->at(index));
}

Ticket *Globals::ticketAt(int index)
{
    return qobject_cast<Ticket *>(tickets()->at(index));
}

Company *Globals::currentCompany()
{
    return companyById(options()->user()->idCompany());
}

UsersCache *Globals::usersCache()
{
    if (!m_usersCache)
        m_usersCache = new UsersCache(this);
    return m_usersCache;
}
