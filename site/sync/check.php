<?php
// Login check. A request without a body (the client's first send over https) is simply
// refused. The test switch `site/serve DIR repeat-check NAME COUNT` makes the next COUNT
// correct logins of NAME answer 7, "repeat the request".
declare(strict_types=1);

require_once __DIR__ . '/../lib/auth.php';

require_post();
$login = authenticate();
if ($login->checkRepeat > 0) {
    $update = site_db()->prepare('UPDATE accounts SET check_repeat = check_repeat - 1 WHERE name = ? AND check_repeat > 0');
    $update->execute([$login->account]);
    if ($update->rowCount() === 1) {
        answer(ANSWER_REPEAT, 'Repeat the request');
    }
}
succeed();
