#pragma once

// A ticket object of the service with every key set.
static const char *kFullTicket = R"({
    "id": 501, "id_company": 2, "id_project": 30, "name": "fix login", "tag1": "ábc",
    "id_user": 7, "author_name": "Ann", "id_assigned_user": 8, "assignee_name": "Bo",
    "id_category": 4, "category_name": "Web", "priority_weight": 23, "priority_name": 2,
    "is_bug": true, "is_block_due_on": true, "dta_due_on": "2024-04-01",
    "dta_create": "2024-03-05 17:20:00", "dta_last_event": "2024-03-06 08:00:01",
    "status": "open", "is_open": true, "is_recently_resolved": true, "description": "d",
    "thumb": {"url": "", "sizes": {"w": 320, "h": 200}},
    "thumb_medium": {"url": "https://pics/m", "sizes": {"w": 640, "h": 400}},
    "is_starred": true, "unread_events": 3, "spent_time": 100, "spent_time_bugs": 40,
    "estimated_time": 3600, "percent_done": 12.5, "is_read": true, "number": 77,
    "device": "linux", "watchersExclude": [{"id_user": 5}, {}, {"id_user": 5}, 7]})";
